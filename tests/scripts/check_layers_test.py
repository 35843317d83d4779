#!/usr/bin/env python3
"""scripts/check-layers on small trees: a clean one passes, and each kind of
fault (an upward include, an upward link, an admitted cycle, engine/ or game/
reaching above itself) fails with its line named."""
import atexit
import pathlib
import shutil
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"


def tree(files):
    root = pathlib.Path(tempfile.mkdtemp(prefix="check-layers-"))
    atexit.register(shutil.rmtree, root, True)
    for rel, text in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return root


def run(root):
    r = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return r.returncode, r.stdout


CLEAN = {
    "engine/core/A.h": '#include "engine/core/B.h"\n',
    "game/data/T.h": '#include <vector>\n#include "engine/core/A.h"\n',
    "game/world/W.cpp": '#include "game/world/W.h"\n#include "game/player/P.h"\n#include "game/data/T.h"\n',
    "game/world/CMakeLists.txt": "yishou_library(game_world SOURCES W.cpp DEPS game_data game_player engine_core)\n",
    "tools/scenario/S.cpp": '#include "game/scenes/Game.h"\n',
    "tools/scenario/CMakeLists.txt": "yishou_library(tools_scenario SOURCES S.cpp DEPS game_scenes)\n",
}

FAULTS = [
    ("game/enemies/E.cpp", '#include "game/world/GameManager.h"\n', "game/enemies includes game/world"),
    ("game/player/P.cpp", '  #  include <game/hud/GamePanel.h>\n', "game/player includes game/hud"),
    ("engine/core/C.cpp", '#include "game/data/T.h"\n', "engine/ includes game/"),
    ("game/scenes/G.cpp", '#include "tools/scenario/Scenario.h"\n', "game/ includes tools/"),
    ("game/oddity/O.cpp", '#include "game/data/T.h"\n', "game/oddity has no place"),
    ("game/hud/CMakeLists.txt", "set_property(TARGET game_hud PROPERTY LINK_INTERFACE_MULTIPLICITY 3)\n",
     "LINK_INTERFACE_MULTIPLICITY"),
    ("game/skills/CMakeLists.txt", "yishou_library(game_skills SOURCES S.cpp\n  DEPS game_player game_world)\n",
     "game_world: game/skills links a folder above it"),
    ("game/scenes/CMakeLists.txt", "target_link_libraries(game_scenes PUBLIC tools_autoplay)\n", "game/ links tools/"),
]


def main():
    failures = []
    code, out = run(tree(CLEAN))
    if code != 0:
        failures.append(f"clean tree refused:\n{out}")
    for rel, text, why in FAULTS:
        code, out = run(tree({**CLEAN, rel: text}))
        if code != 1 or rel not in out or why not in out:
            failures.append(f"{rel} ({why}) not caught: exit {code}\n{out}")
    # Words in a comment are not a link.
    code, out = run(tree({**CLEAN, "game/data/CMakeLists.txt": "# game_scenes builds on this\n"}))
    if code != 0:
        failures.append(f"a CMake comment counted as a link:\n{out}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
