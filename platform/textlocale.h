#pragma once

namespace platform {

// Makes the C library's character type UTF-8 where the environment's is not (no locale at all,
// the default of a minimal system, or a legacy one such as ja_JP.eucJP), keeping the language
// part (ja_JP.eucJP becomes ja_JP.UTF-8, or C.UTF-8 where that is not installed). Every other
// category stays as the environment has it. Call it once the application object exists, which
// sets the locale from the environment itself.
//
// The toolkit's own text is UTF-8 throughout, but Xlib writes a window's legacy title property
// (the one xdotool and older window managers read) in the current character type: in the C
// locale "ミレトナ" reached them as Latin-1 mojibake.
void useUtf8CharacterType();

} // namespace platform
