// Names the corpus directory of the fuzz target this replay is built for (FUZZ_CORPUS, from its build).
#include "corpus_directory.h"

#ifndef FUZZ_CORPUS
#error "FUZZ_CORPUS names the target's corpus directory"
#endif

namespace fuzz {

const char* const corpus_directory = FUZZ_CORPUS;

}  // namespace fuzz
