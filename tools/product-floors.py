#!/usr/bin/env python3
"""The floors of Sources/VelloraProduct and the includes that break them.

Floors, lowest first: the store, the models (the notes model and its
sub-models, the Talk engine), the design system, the presenters, the views
(QML, which include nothing) and the drivers above them. A file may include
files of its own floor and of lower ones only. Each library has a folder
of its own (Store/, Models/, qml/Design/, Presenters/, qml/), so a path
says its floor.

    tools/product-floors.py          each include that points to a higher floor
    tools/product-floors.py --moves  each file whose floor is not its folder's
    tools/product-floors.py --pairs  each two folders that include each other

A last argument names another Sources folder to check (the tests give it one).

A pair of folders that include each other is one knot: neither can be read,
moved or built without the other. Each pair is listed with the includes that
tie it, one way and the other; UNTIED lists the pairs that are known and
still to be undone, which are left out (and listed when they are gone).

Exits with 1 when it lists anything."""
import fnmatch
import os
import re
import sys

FLOORS = ['store', 'model', 'design', 'presenter', 'view', 'driver']

# The floor of each folder's files, unless FILES says otherwise.
FOLDERS = {
    'Store': 'store',
    'Models/Notes': 'model', 'Models/Recording': 'model', 'Models/CloudVoice': 'model',
    'Models/CloudRecording': 'model', 'Models/LocalTalk': 'model', 'Models/Organization': 'model',
    'Models/Diagnostics': 'model', 'Models/Updates': 'model', 'Models/Talk': 'model',
    'Models/VoiceContext': 'model',
    'qml/Design': 'design',
    'Presenters/Window': 'presenter', 'Presenters/Library': 'presenter', 'Presenters/Capture': 'presenter',
    'Presenters/Account': 'presenter', 'Presenters/Settings': 'presenter', 'Presenters/Onboarding': 'presenter',
    'Presenters/About': 'presenter', 'Presenters/TalkViews': 'presenter', 'Presenters/OrganizationViews': 'presenter',
    '.': 'driver',
}

# Files on another floor than their folder's.
FILES = {
    # (none: every file sits in its floor's folder)
}

# Two-way pairs still to be untied, each folder pair in name order.
UNTIED = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    parts = path.split('/')
    if len(parts) == 1:
        return '.'
    return '/'.join(parts[:2]) if parts[0] in ('qml', 'Models', 'Presenters') else parts[0]


def floor_of(path):
    for pattern, floor in FILES.items():
        if fnmatch.fnmatch(path, pattern):
            return floor
    return FOLDERS.get(folder_of(path))


def product_files(product):
    for directory, _, names in os.walk(product):
        for name in sorted(names):
            if name.endswith(('.h', '.cpp')):
                yield os.path.join(directory, name)


def includes(sources, product):
    """Each include of a product file that names a product file: (own, line number, target)."""
    for path in product_files(product):
        own = os.path.relpath(path, product)
        with open(path, encoding='utf-8') as lines:
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                # Where the compiler finds it: beside the includer or from Sources/.
                written = match.group(1)
                candidates = [os.path.join(os.path.dirname(path), written), os.path.join(sources, written)]
                target = next((c for c in candidates if os.path.exists(c)), None)
                if target is None:
                    continue
                target = os.path.relpath(os.path.normpath(target), product)
                if not target.startswith('..'):
                    yield own, number, target


def upward(sources, product):
    found = []
    for own, number, target in includes(sources, product):
        mine, theirs = floor_of(own), floor_of(target)
        if mine is None or theirs is None:
            found.append(f'{own}:{number}: {target}: a file on no floor (add its folder to FOLDERS)')
        elif FLOORS.index(theirs) > FLOORS.index(mine):
            found.append(f'{own}:{number}: the {mine} includes the {theirs} {target}')
    return found


def pairs(sources, product):
    ties = {}
    for own, number, target in includes(sources, product):
        mine, theirs = folder_of(own), folder_of(target)
        if mine != theirs:
            ties.setdefault((mine, theirs), []).append(f'{own}:{number}: {target}')
    found = []
    for (a, b), there in sorted(ties.items()):
        if a > b or (b, a) not in ties:
            continue
        if (a, b) in UNTIED:
            continue
        found.append(f'{a} <-> {b}: the folders include each other')
        found.extend(f'    {tie}' for tie in there + ties[(b, a)])
    for a, b in sorted(UNTIED):
        if (a, b) not in ties or (b, a) not in ties:
            found.append(f'{a} <-> {b}: no longer tied (take it out of UNTIED)')
    return found


def moves(product):
    found = []
    for path in product_files(product):
        own = os.path.relpath(path, product)
        mine, folders = floor_of(own), FOLDERS.get(folder_of(own))
        if mine != folders:
            found.append(f'{own}: {mine} in a {folders} folder')
    return found


def main():
    arguments = sys.argv[1:]
    sources = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Sources'))
    if arguments and not arguments[-1].startswith('--'):
        sources = os.path.abspath(arguments.pop())
    product = os.path.join(sources, 'VelloraProduct')
    modes = {(): upward, ('--moves',): lambda _, product: moves(product), ('--pairs',): pairs}
    mode = modes.get(tuple(arguments))
    if mode is None:
        print(__doc__, file=sys.stderr)
        return 2
    listed = mode(sources, product)
    for line in listed:
        print(line)
    return 1 if listed else 0


if __name__ == '__main__':
    sys.exit(main())
