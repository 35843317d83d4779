// The player's controls as a plain text file in the data folder, one line
// per control, meant to be read and edited by hand:
//
//   # comments start with '#'
//   MoveUp = w
//   Attack = j | a            keys, then pad buttons after '|' (without '|'
//                             the pad buttons stay as they are)
//   Sprint = left shift, right shift | y
//
// A line that cannot be used (an unknown control, key or button, no input at
// all, an input another control already has) is logged with its number and
// that control keeps its default; the rest of the file still applies. The
// file is written whole, through a temporary file, whenever the player
// changes a binding, so a crash never leaves half a file.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace yishou {

struct BindingsFile {
  static constexpr const char* kFileName = "controls.txt";
  static constexpr size_t kMaxBytes = 64 << 10;  // a written file is about 1.5 KB

  // The defaults with every usable line of `text` applied; `problems` gets
  // one message per refused line ("line 3: ...").
  static InputBindings Parse(std::string_view text, std::vector<std::string>* problems = nullptr);
  static std::string Format(const InputBindings& bindings);

  // Where the game keeps the file; empty (tests) keeps everything in memory.
  static inline std::filesystem::path path;
  // Reads `file` (the defaults when it does not exist or is too large to be
  // one), installs the result with Input::SetBindings and remembers `file`
  // as the path. Returns why the game cannot start when `file` is a folder
  // or a device (nothing could be saved there), else an empty text.
  static std::string Use(const std::filesystem::path& file);
  // Writes the current bindings to the path; false (logged) when it cannot.
  static bool Save();
  // Input::SetBindings and Save in one.
  static bool Apply(InputBindings bindings);
};

}  // namespace yishou
