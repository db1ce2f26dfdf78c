/*
 * Fills a combo box with a provider's models and refreshes that list on background threads.
 * Picking the refresh entry makes the handler from attachModelRefresh start a thread, which
 * fetches and then posts to the message loop, where the box is filled again with the model chosen
 * before. Each box carries its own state as properties, the last real choice and the number of
 * refreshes under way, while the threads sit in one registry behind a mutex. finishModelRefreshes
 * cancels and joins them.
 */
#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/base/Language.h"
#include "app/dialogs/AiSettingsDialog.h"
#include "framework/system/MessageLoop.h"

namespace ardel {

namespace {

// Kept on the combo itself, so that modelOf needs nothing else.
const morvel::String kLastModel = "ardel.lastModel";
const morvel::String kPending = "ardel.pendingRefreshes";

// A box that has never been refreshed lacks the property and counts as 0.
int pendingOf(const morvel::ComboBox& combo) {
    const auto& props = combo.getProperties();
    const auto it = props.find(kPending);
    return it == props.end() ? 0 : int(it->second.getIntValue());
}

void setPending(morvel::ComboBox& combo, int count) {
    combo.getProperties()[kPending] = morvel::String(std::to_string(count));
}

// The fetching threads, joined by finishModelRefreshes (and at exit) instead of detached, so
// that none outlives the objects it reports to. Each has a cancel flag, so that the shutdown
// need not wait for a stalled provider's time-out.
struct Refresh {
    // Must be joined before the record is destroyed, since destroying a joinable std::thread
    // terminates the program.
    std::thread thread;
    // The thread's lambda holds its own copies of these pointers, so both flags stay valid while
    // the record moves about in the list.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

struct Refreshes {
    std::mutex lock;
    std::vector<Refresh> running;
    ~Refreshes() { finish(); }
    void add(Refresh refresh) {
        std::vector<Refresh> ended;
        {
            const std::scoped_lock held(lock);
            // Those that have ended are joined here, so the list stays as long as the refreshes
            // actually running.
            const auto split =
                std::partition(running.begin(), running.end(), [](const Refresh& r) { return !*r.done; });
            // The partition puts running refreshes first: with A ended and B running the list
            // becomes B, A, and A moves to `ended`.
            std::move(split, running.end(), std::back_inserter(ended));
            running.erase(split, running.end());
            running.push_back(std::move(refresh));
        }
        // Joined after the lock is released, so a thread's last moments hold up no other caller of
        // the registry.
        for (Refresh& r : ended)
            r.thread.join();
    }
    void finish() {
        std::vector<Refresh> taken;
        {
            const std::scoped_lock held(lock);
            // The swap empties the list, so a second call, such as the destructor's after
            // finishModelRefreshes, finds nothing to join.
            taken.swap(running);
        }
        // All are cancelled before the first join, so they wind down side by side instead of one
        // after the other.
        for (Refresh& r : taken)
            *r.cancel = true;
        for (Refresh& r : taken)
            if (r.thread.joinable())
                r.thread.join();
    }
};

Refreshes& refreshes() {
    static Refreshes registry;
    return registry;
}

morvel::String modelText(const morvel::ComboBox& combo) {
    const int id = combo.getSelectedId();
    if (id == 1 || id == kRefreshModelsId)
        return {};
    std::string text = combo.getText().toStdString();
    // Text without a matching id can still be the default entry's label; anything starting with
    // the translated word means no model of its own.
    if (text.starts_with(std::string(tr("Default"))))
        return {};
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return morvel::String(text);
}

void startRefresh(morvel::ComboBox& combo, int provider, const std::function<AiSettings()>& getter,
                  const std::function<void(const morvel::String&)>& fetched) {
    // Read here, on the caller's thread; the fetching thread works on its own copy and never
    // touches the widgets.
    const AiSettings settings = getter();
    const AiMode mode = settings.of(provider).mode;
    setPending(combo, pendingOf(combo) + 1);
    combo.setText(tr("Loading…"), morvel::noNotification);
    // The box may be deleted during the fetch; the pointer is looked at only in the posted
    // callback.
    const morvel::Component::SafePointer<morvel::ComboBox> weak(&combo);
    Refresh refresh;
    refresh.thread =
        std::thread([settings, provider, mode, fetched, weak, cancel = refresh.cancel, done = refresh.done] {
            morvel::String error;
            fetchModels(settings, provider, &error, cancel.get());
            // A cancelled refresh belongs to a shutdown: it reports nothing, to a loop that may be gone.
            if (*cancel) {
                *done = true;
                return;
            }
            morvel::MessageLoop::getInstance().callAsync([weak, provider, mode, fetched, error] {
                if (morvel::ComboBox* box = weak.getComponent()) {
                    setPending(*box, std::max(0, pendingOf(*box) - 1));
                    // With two refreshes under way the first to end already refills the list, but
                    // the count is still 1, so modelOf keeps answering from the stored model.
                    fillModelCombo(*box, provider, mode, box->getProperties()[kLastModel]);
                }
                // Runs even when the box has gone, so the callback cannot count on it.
                if (fetched)
                    fetched(error);
            });
            *done = true;
        });
    refreshes().add(std::move(refresh));
}

}  // namespace

void fillModelCombo(morvel::ComboBox& combo, int provider, AiMode mode, const morvel::String& model) {
    combo.clear(morvel::noNotification);
    combo.setEditableText(true);
    combo.addItem(mode == AiMode::LocalSession ? trf("Default ({} setting)", AiSettings::cliName(provider))
                                               : trf("Default ({})", AiSettings::defaultModel(provider)),
                  1);
    const morvel::StringArray choices = AiSettings::modelChoices(provider, mode);
    // Id 1 is the default and choice i has id i + 2, so the second choice is 3. A model missing
    // from the list leaves 0 here and is shown as free text below.
    int selected = model.isEmpty() ? 1 : 0;
    for (int i = 0; i < choices.size(); ++i) {
        combo.addItem(choices[i], i + 2);
        if (selected == 0 && choices[i] == model)
            selected = i + 2;
    }
    combo.addSeparator();
    combo.addItem(tr("↻ Refresh Models from API"), kRefreshModelsId);
    if (selected > 0)
        combo.setSelectedId(selected, morvel::noNotification);
    else
        combo.setText(model, morvel::noNotification);
}

morvel::String modelOf(const morvel::ComboBox& combo) {
    // A Save while the list loads keeps the model chosen before, never the text "Loading…".
    if (pendingOf(combo) > 0) {
        const auto it = combo.getProperties().find(kLastModel);
        return it == combo.getProperties().end() ? morvel::String() : it->second;
    }
    return modelText(combo);
}

void attachModelRefresh(morvel::ComboBox& combo, int provider, std::function<AiSettings()> settings,
                        std::function<void(const morvel::String& error)> fetched) {
    // Records the current choice, so the box should be filled before this call. An onChange set
    // earlier is kept and run by the new one; one set later would replace the refresh handling.
    combo.getProperties()[kLastModel] = modelOf(combo);
    std::function<void()> inner = combo.onChange;
    // The raw pointer is enough because the box itself owns the handler that holds it.
    morvel::ComboBox* box = &combo;
    combo.onChange = [box, provider, settings = std::move(settings), fetched = std::move(fetched),
                      inner = std::move(inner)] {
        if (box->getSelectedId() == kRefreshModelsId) {
            startRefresh(*box, provider, settings, fetched);
            return;
        }
        // During a refresh the box may read "Loading…", which must not be stored as the last
        // model.
        if (pendingOf(*box) == 0)
            box->getProperties()[kLastModel] = modelText(*box);
        if (inner)
            inner();
    };
}

void finishModelRefreshes() {
    refreshes().finish();
}

}  // namespace ardel
