// The corpus a replay reads: the replay's code is built once, each replay names its target's directory.
#pragma once

namespace fuzz {

extern const char* const corpus_directory;

}  // namespace fuzz
