#include "framework/widgets/values/Value.h"

#include <algorithm>

namespace morvel {

namespace {

template <class T>
bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// ---- ValueSource ----

void Value::ValueSource::setValue(const Var& newValue) {
    if (newValue == value_)
        return;
    value_ = newValue;
    sendChangeMessage();
}

void Value::ValueSource::sendChangeMessage() {
    // Alive while the callbacks run, even when they destroy every Value that shares it.
    const std::shared_ptr<ValueSource> keepAlive = weak_from_this().lock();
    std::vector<Cell> values;
    values.reserve(valuesWithListeners_.size());
    for (Value* v : valuesWithListeners_)
        values.push_back(v->cell_);
    const std::uint64_t removals = removals_;
    std::vector<Listener*> scratch;  // one buffer for every Value's copy of its listeners
    for (const Cell& cell : values) {
        const Value* v = *cell;
        // A Value that left the list since the copy is skipped (only then is the list searched).
        if (v == nullptr || (removals_ != removals && !contains(valuesWithListeners_, v)))
            continue;
        notify(cell, scratch);
    }
}

void Value::ValueSource::notify(const Cell& cell, std::vector<Listener*>& scratch) {
    scratch.assign((*cell)->listeners_.begin(), (*cell)->listeners_.end());
    const std::uint64_t listenerRemovals = (*cell)->listenerRemovals_;
    for (Listener* listener : scratch) {
        Value* v = *cell;
        if (v == nullptr)
            return;
        if (v->listenerRemovals_ != listenerRemovals && !contains(v->listeners_, listener))
            continue;
        listener->valueChanged(*v);
    }
}

// ---- Value ----

Value::Value(const Var& initial)
    : source_(std::make_shared<ValueSource>(initial)), cell_(std::make_shared<Value*>(this)) {}

Value::Value(const Value& other) : source_(other.source_), cell_(std::make_shared<Value*>(this)) {}

Value::~Value() {
    leaveSource();
    *cell_ = nullptr;
}

void Value::joinSource() {
    source_->valuesWithListeners_.push_back(this);
}

void Value::leaveSource() {
    auto& list = source_->valuesWithListeners_;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    ++source_->removals_;
}

void Value::addListener(Listener* listener) {
    if (listener == nullptr || contains(listeners_, listener))
        return;
    if (listeners_.empty())
        joinSource();
    listeners_.push_back(listener);
}

void Value::removeListener(Listener* listener) {
    if (std::erase(listeners_, listener) != 0)
        ++listenerRemovals_;
    if (listeners_.empty())
        leaveSource();
}

void Value::referTo(const Value& other) {
    if (other.source_ == source_)
        return;
    const bool listening = !listeners_.empty();
    if (listening)
        leaveSource();
    const bool changed = !(source_->getValue() == other.source_->getValue());
    source_ = other.source_;  // the old source goes with its last share
    if (listening)
        joinSource();
    if (changed)
        callListeners();
}

void Value::callListeners() {
    const ValueSource::Cell cell = cell_;  // outlives this Value when a listener destroys it
    std::vector<Listener*> scratch;
    ValueSource::notify(cell, scratch);
}

}  // namespace morvel
