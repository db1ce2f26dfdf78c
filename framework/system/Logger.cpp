#include "framework/system/Logger.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace morvel {
namespace {

std::atomic<Logger*> currentLogger{nullptr};

// Writers hold it shared while they are inside a logger; replacing the logger takes it
// exclusively, which is what lets the caller destroy the old one afterwards. Never destroyed,
// so that threads still logging while the process exits find it intact.
std::shared_mutex& writerGate() {
    static auto* gate = new std::shared_mutex;
    return *gate;
}

std::mutex& standardErrorMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

}  // namespace

void Logger::setCurrentLogger(Logger* logger) noexcept {
    std::unique_lock lock(writerGate());
    currentLogger.store(logger, std::memory_order_release);
}

Logger* Logger::getCurrentLogger() noexcept {
    return currentLogger.load(std::memory_order_acquire);
}

void Logger::writeToLog(const String& message) {
    std::shared_lock lock(writerGate());
    if (Logger* logger = currentLogger.load(std::memory_order_acquire)) {
        logger->logMessage(message);
        return;
    }
    std::lock_guard errorLock(standardErrorMutex());
    std::fwrite(message.data(), 1, message.sizeInBytes(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void Logger::outputDebugString(const String&) {}

}  // namespace morvel
