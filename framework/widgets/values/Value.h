#pragma once
// A shared observable value: a handle onto a reference-counted source holding one Var. Values
// made by copying, or joined with referTo, share a source; setting the source tells the
// listeners of every Value that shares it, at once and in order: the Values in the order they
// got their first listener, each Value's listeners in the order added. Notifications run on
// copies of the lists: a listener added meanwhile waits for the next change, one removed (or a
// Value destroyed) meanwhile is not called. Message thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/Var.h"

namespace morvel {

class Value {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void valueChanged(Value& value) = 0;
    };

    class ValueSource : public std::enable_shared_from_this<ValueSource> {
    public:
        explicit ValueSource(Var initial = Var()) : value_(std::move(initial)) {}
        virtual ~ValueSource() = default;
        ValueSource(const ValueSource&) = delete;
        ValueSource& operator=(const ValueSource&) = delete;

        virtual Var getValue() const { return value_; }
        // Nothing when equal to the held value (Var equality); else holds it and tells everyone.
        virtual void setValue(const Var& newValue);
        // Tells the listeners of every Value sharing this source.
        void sendChangeMessage();

    private:
        friend class Value;
        using Cell = std::shared_ptr<Value*>;
        // Calls the listeners of the Value in the cell (null once it is destroyed).
        static void notify(const Cell& cell, std::vector<Listener*>& scratch);

        Var value_;
        std::vector<Value*> valuesWithListeners_;
        std::uint64_t removals_ = 0;  // raised whenever a Value leaves the list
    };

    explicit Value(const Var& initial = Var());
    // Shares the other's source (not its listeners).
    Value(const Value& other);
    Value& operator=(const Value&) = delete;
    ~Value();

    ValueSource& getValueSource() const { return *source_; }
    Var getValue() const { return source_->getValue(); }
    void setValue(const Var& newValue) { source_->setValue(newValue); }
    bool refersToSameSourceAs(const Value& other) const { return source_ == other.source_; }

    // Null and already registered listeners are ignored.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    int getNumListeners() const { return int(listeners_.size()); }
    // Shares the other's source; this Value's listeners hear of it when the two values differed.
    void referTo(const Value& other);
    // Calls this Value's own listeners.
    void callListeners();

private:
    void leaveSource();
    void joinSource();

    std::shared_ptr<ValueSource> source_;
    std::vector<Listener*> listeners_;
    std::uint64_t listenerRemovals_ = 0;  // raised whenever a listener leaves
    // Reads this Value until it is destroyed: a notification holds it across the callbacks.
    std::shared_ptr<Value*> cell_;
};

}  // namespace morvel
