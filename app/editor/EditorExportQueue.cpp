// The export queue: frozen requests run one after another on queueJob.
//
// The job writes every output beside its target and renames it into place only on success,
// so an item that fails or is cancelled leaves the earlier file as it was, and a later item
// with the same path replaces an earlier item's file only when it succeeds.
#include <algorithm>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

using QueueState = Editor::QueueItem::State;

void Editor::addToQueue(const ExportSettings& settings, const morvel::String& label) {
    QueueItem item;
    item.label = label.isNotEmpty()
                     ? label
                     : morvel::String(fmt::format("{} -> {}", sequence.name.toStringView(),
                                                  morvel::File(settings.path).getFileName().toStringView()));
    item.settings = settings;
    item.sequence = std::make_shared<const Sequence>(sequence);
    item.library = library();
    exportQueue.push_back(std::move(item));
    notify(&Listener::exportQueueChanged);
    startNextExport();
}

void Editor::startNextExport() {
    if (queueJob.running->load(std::memory_order_acquire))
        return;
    const auto waiting = std::find_if(exportQueue.begin(), exportQueue.end(),
                                      [](const QueueItem& item) { return item.state == QueueState::Waiting; });
    if (waiting == exportQueue.end())
        return;
    waiting->state = QueueState::Running;
    const int index = static_cast<int>(waiting - exportQueue.begin());
    const std::shared_ptr<bool> alive = queueAlive;
    queueJob.start(
        *waiting->sequence, waiting->library, waiting->settings,
        [this, index, alive](double fraction, const morvel::String& text) {
            if (*alive)
                queueProgress(index, fraction, text);
        },
        [this, index, alive](const morvel::String& outcome) {
            if (*alive)
                queueDone(index, outcome);
        });
    notify(&Listener::exportQueueChanged);
}

void Editor::queueProgress(int index, double fraction, const morvel::String& text) {
    if (index >= static_cast<int>(exportQueue.size()))
        return;
    exportQueue[std::size_t(index)].progress = fraction;
    exportQueue[std::size_t(index)].message = text;
    notify(&Listener::exportQueueChanged);
}

void Editor::queueDone(int index, const morvel::String& outcome) {
    if (index < static_cast<int>(exportQueue.size())) {
        QueueItem& item = exportQueue[std::size_t(index)];
        if (item.state == QueueState::Running)
            item.state = outcome.isEmpty()            ? QueueState::Done
                         : outcome == tr("Cancelled") ? QueueState::Cancelled
                                                      : QueueState::Failed;
        if (outcome.isEmpty())
            item.progress = 1.0;
        item.message = outcome.isNotEmpty() ? outcome : morvel::String(tr("Completed"));
    }
    notify(&Listener::exportQueueChanged);
    // Never from inside the completion: the job is still unwinding its own call.
    morvel::MessageLoop::getInstance().callAsync([this, alive = queueAlive] {
        if (*alive)
            startNextExport();
    });
}

void Editor::removeFromQueue(int index) {
    if (index < 0 || index >= static_cast<int>(exportQueue.size()))
        return;
    QueueItem& item = exportQueue[std::size_t(index)];
    if (item.state == QueueState::Waiting) {
        exportQueue.erase(exportQueue.begin() + index);
    } else if (item.state == QueueState::Running) {
        item.state = QueueState::Cancelled;
        queueJob.cancel->store(true, std::memory_order_release);
    }
    notify(&Listener::exportQueueChanged);
}

void Editor::clearFinishedExports() {
    if (queueJob.running->load(std::memory_order_acquire))
        return;
    std::erase_if(exportQueue, [](const QueueItem& item) { return item.state != QueueState::Waiting; });
    notify(&Listener::exportQueueChanged);
}

}  // namespace ardel
