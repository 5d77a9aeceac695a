#pragma once

#include <QString>
#include <vector>

namespace vellora {

// The Go menu: the pages the window can go to, in menu order, each with its
// section and its Ctrl+<key> shortcut.
struct GoMenu {
    struct Item {
        QString title;
        QString section;
        QString key;

        bool operator==(const Item&) const = default;
    };

    static const std::vector<Item>& items();
};

} // namespace vellora
