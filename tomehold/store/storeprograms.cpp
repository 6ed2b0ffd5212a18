/*
 * Turns the program number and process a lock reports into the words shown to a refused user.
 */
#include "tomehold/store/storeprograms.h"

const char* programname(int program) {
    switch (program) {
        case kTomeholdProgram:
            return "tomehold";
        case kThcheckProgram:
            return "thcheck";
        case kThbooksProgram:
            return "thbooks";
        default:
            return "program";
    }
}

std::string holdername(const storage::lockholder& h) {
    std::string s = programname(h.program);
    // A negative number gives a bare "program"; an unknown one of 0 or more still shows its
    // process.
    if (h.program >= 0) s += " (process " + std::to_string(h.pid) + ")";
    return s;
}

std::string heldtext(const char* self, const storage::lockholder& other) {
    return std::string(self) + ": the books in this folder are open in another " +
           holdername(other);
}
