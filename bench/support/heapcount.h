// The heap in use, counted by the benchmark program's own operator new and delete (linking
// this library replaces them): what a control holds while shown, and whether it grows.
#pragma once

namespace benchsupport {

// The bytes the program's operator new has handed out and not yet had back.
long heapinuse();

}  // namespace benchsupport
