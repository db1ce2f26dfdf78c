#pragma once
// The process-wide log sink. One logger is current at a time (none at start); writeToLog
// hands every message to it, or to standard error when there is none.
#include "framework/core/String.h"

namespace morvel {

class Logger {
public:
    virtual ~Logger() = default;

    // Records one message (given without its line feed). Called from any thread, several at once.
    virtual void logMessage(const String& message) = 0;

    // Makes the logger current (nullptr: none). Returns only once no thread is still inside
    // the previous logger's logMessage, so the caller, who keeps ownership, may then destroy it.
    static void setCurrentLogger(Logger* logger) noexcept;
    static Logger* getCurrentLogger() noexcept;

    // The message to the current logger; without one, the message and a line feed to standard
    // error, written whole and flushed.
    static void writeToLog(const String& message);

    // Does nothing: Linux has no debugger console to write to.
    static void outputDebugString(const String& message);
};

}  // namespace morvel
