#include "platform/error.h"

namespace pc {

const char* errorMessage(int number) {
    switch (number) {
        case 5:
            return "Illegal function call";
        case 6:
            return "Overflow";
        case 7:
            return "Out of memory";
        case 24:
            return "Device timeout";
        case 52:
            return "Bad file name or number";
        case 53:
            return "File not found";
        case 54:
            return "Bad file mode";
        case 55:
            return "File already open";
        case 57:
            return "Device I/O error";
        case 61:
            return "Disk full";
        case 62:
            return "Input past end of file";
        case 64:
            return "Bad file name";
        case 67:
            return "Too many files";
        case 68:
            return "Device unavailable";
        case 70:
            return "Permission denied";
        case 71:
            return "Disk not ready";
        case 72:
            return "Disk-media error";
        case 75:
            return "Path/File access error";
        case 76:
            return "Path not found";
        default:
            return "Unprintable error";
    }
}

const char* Error::what() const noexcept {
    return errorMessage(number);
}

void raiseError(int number, std::string detail) {
    throw Error(number, std::move(detail));
}

void endProgram(int status) {
    throw ProgramEnd{status};
}

}  // namespace pc
