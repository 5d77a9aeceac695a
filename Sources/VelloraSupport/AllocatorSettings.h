#pragma once

namespace vellora {

// Sets the process's allocator up for the few very large texts a long note
// brings (a 10 MB paste: its body, its draft, its row), once, in main()
// before any thread starts; does nothing where the C library is not glibc.
//
// glibc serves a block of its mmap threshold or more with a mapping of its
// own and unmaps it when freed; but the threshold rises to the size of each
// such block freed (up to 32 MB), after which every later body of that size
// is carved from the heap, and the heap keeps its pages once it is freed
// (measured after a 10 MB paste and ten keys: 50 MB freed and kept). A fixed
// threshold keeps large blocks in mappings of their own.
void configureAllocator();

} // namespace vellora
