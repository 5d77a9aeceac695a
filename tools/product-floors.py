#!/usr/bin/env python3
"""The floors of Sources/VelloraProduct and the includes that break them.

Floors, lowest first: the store, the models (the notes model and its
sub-models, the Talk engine), the design system, the presenters, the views
(QML, which include nothing) and the drivers above them. A file may include
files of its own floor and of lower ones only.

    tools/product-floors.py          each include that points to a higher floor
    tools/product-floors.py --moves  each file whose floor is not its folder's

Exits with 1 when it lists anything."""
import fnmatch
import os
import re
import sys

FLOORS = ['store', 'model', 'design', 'presenter', 'view', 'driver']

# The floor of each folder's files, unless FILES says otherwise.
FOLDERS = {
    'Store': 'store',
    'Notes': 'model', 'Recording': 'model', 'CloudVoice': 'model', 'CloudRecording': 'model',
    'LocalTalk': 'model', 'Organization': 'model', 'Diagnostics': 'model', 'Updates': 'model',
    'Talk': 'model',
    'qml/Design': 'design',
    'Window': 'presenter', 'Library': 'presenter', 'Capture': 'presenter', 'Account': 'presenter',
    'Settings': 'presenter', 'Onboarding': 'presenter', 'About': 'presenter',
    'TalkViews': 'presenter', 'OrganizationViews': 'presenter',
    '.': 'driver',
}

# Files on another floor than their folder's.
FILES = {
    # (none: every file sits in its floor's folder)
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    parts = path.split('/')
    if len(parts) == 1:
        return '.'
    return '/'.join(parts[:2]) if parts[0] == 'qml' else parts[0]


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


def upward(sources, product):
    found = []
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
                if target.startswith('..'):
                    continue
                mine, theirs = floor_of(own), floor_of(target)
                if mine is None or theirs is None:
                    found.append(f'{own}:{number}: {target}: a file on no floor (add its folder to FOLDERS)')
                elif FLOORS.index(theirs) > FLOORS.index(mine):
                    found.append(f'{own}:{number}: the {mine} includes the {theirs} {target}')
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
    sources = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Sources'))
    product = os.path.join(sources, 'VelloraProduct')
    listed = moves(product) if sys.argv[1:] == ['--moves'] else upward(sources, product)
    for line in listed:
        print(line)
    return 1 if listed else 0


if __name__ == '__main__':
    sys.exit(main())
