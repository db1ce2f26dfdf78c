#include "framework/core/Var.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "framework/core/NumberFormat.h"

namespace morvel {
namespace {

std::string_view bytesOf(const String& s) noexcept { return s.toStringView(); }

int64_t truncateToInt64(double d) noexcept {
    if (std::isnan(d))
        return 0;
    // 2^63 is exact as a double; everything at or beyond it clamps.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (d <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, copying and lifetime

Var::Var(String text) noexcept : kind_(Kind::string) { new (&u_.string) String(std::move(text)); }
Var::Var(const char* text) : Var(String(text)) {}
Var::Var(std::string_view text) : Var(String(text)) {}
Var::Var(const std::string& text) : Var(String(std::string_view(text))) {}
Var::Var(std::string&& text) : Var(String(std::move(text))) {}

Var::Var(Array elements) : kind_(Kind::array) {
    new (&u_.array) std::shared_ptr<Array>(std::make_shared<Array>(std::move(elements)));
}

Var::Var(Object pairs) : kind_(Kind::object) {
    new (&u_.object) std::shared_ptr<Object>(std::make_shared<Object>(std::move(pairs)));
}

Var::Var(MemoryBlock block) : kind_(Kind::binary) {
    new (&u_.binary) std::shared_ptr<MemoryBlock>(std::make_shared<MemoryBlock>(std::move(block)));
}

Var::Var(const Var& other) : kind_(Kind::null) { copyFrom(other); }
Var::Var(Var&& other) noexcept : kind_(Kind::null) { moveFrom(other); }

Var& Var::operator=(const Var& other) {
    if (this != &other) {
        Var copy(other);  // the source may live inside this value
        release();
        moveFrom(copy);
    }
    return *this;
}

Var& Var::operator=(Var&& other) noexcept {
    if (this != &other) {
        Var taken(std::move(other));
        release();
        moveFrom(taken);
    }
    return *this;
}

void Var::release() noexcept {
    switch (kind_) {
        case Kind::string: u_.string.~String(); break;
        case Kind::array: u_.array.~shared_ptr(); break;
        case Kind::object: u_.object.~shared_ptr(); break;
        case Kind::binary: u_.binary.~shared_ptr(); break;
        default: break;
    }
    kind_ = Kind::null;
}

void Var::copyFrom(const Var& other) {
    switch (other.kind_) {
        case Kind::string: new (&u_.string) String(other.u_.string); break;
        case Kind::array: new (&u_.array) std::shared_ptr<Array>(other.u_.array); break;
        case Kind::object: new (&u_.object) std::shared_ptr<Object>(other.u_.object); break;
        case Kind::binary: new (&u_.binary) std::shared_ptr<MemoryBlock>(other.u_.binary); break;
        default: std::memcpy(static_cast<void*>(&u_), &other.u_, sizeof(int64_t)); break;
    }
    kind_ = other.kind_;
}

void Var::moveFrom(Var& other) noexcept {
    switch (other.kind_) {
        case Kind::string: new (&u_.string) String(std::move(other.u_.string)); break;
        case Kind::array: new (&u_.array) std::shared_ptr<Array>(std::move(other.u_.array)); break;
        case Kind::object: new (&u_.object) std::shared_ptr<Object>(std::move(other.u_.object)); break;
        case Kind::binary: new (&u_.binary) std::shared_ptr<MemoryBlock>(std::move(other.u_.binary)); break;
        default: std::memcpy(static_cast<void*>(&u_), &other.u_, sizeof(int64_t)); break;
    }
    kind_ = other.kind_;
    other.release();
}

const Var& Var::null() noexcept {
    static const Var kNull;
    return kNull;
}

Var Var::array(Array elements) { return Var(std::move(elements)); }

Var Var::object() { return Var(Object()); }

Var Var::object(std::initializer_list<std::pair<std::string_view, Var>> pairs) {
    Var result = object();
    for (const auto& [key, value] : pairs)
        result.u_.object->set(key, value);
    return result;
}

void Var::becomeArray() {
    new (&u_.array) std::shared_ptr<Array>(std::make_shared<Array>());
    kind_ = Kind::array;
}

void Var::becomeObject() {
    new (&u_.object) std::shared_ptr<Object>(std::make_shared<Object>());
    kind_ = Kind::object;
}

// ---------------------------------------------------------------------------------------------
// Conversions

size_t Var::size() const noexcept {
    switch (kind_) {
        case Kind::array: return u_.array->size();
        case Kind::object: return u_.object->size();
        default: return 0;
    }
}

bool Var::toBool() const {
    switch (kind_) {
        case Kind::boolean: return u_.b;
        case Kind::integer: return u_.i != 0;
        case Kind::floating: return u_.d != 0.0;  // NaN is true
        case Kind::string:
            return u_.string.compareIgnoreCase("true") == 0 || u_.string.compareIgnoreCase("yes") == 0 ||
                   u_.string.getDoubleValue() != 0.0;
        case Kind::array: return !u_.array->empty();
        case Kind::object: return true;
        case Kind::binary: return !u_.binary->isEmpty();
        default: return false;
    }
}

int64_t Var::toInt64() const {
    switch (kind_) {
        case Kind::boolean: return u_.b ? 1 : 0;
        case Kind::integer: return u_.i;
        case Kind::floating: return truncateToInt64(u_.d);
        case Kind::string:
            return u_.string.isIntegerString() ? u_.string.getLargeIntValue()
                                               : truncateToInt64(u_.string.getDoubleValue());
        default: return 0;
    }
}

double Var::toDouble() const {
    switch (kind_) {
        case Kind::boolean: return u_.b ? 1.0 : 0.0;
        case Kind::integer: return double(u_.i);
        case Kind::floating: return u_.d;
        case Kind::string: return u_.string.getDoubleValue();
        default: return 0.0;
    }
}

String Var::toString() const {
    switch (kind_) {
        case Kind::boolean: return String(u_.b ? "true" : "false");
        case Kind::integer: return String::fromNumber(u_.i);
        case Kind::floating: return String(numfmt::formatDouble(u_.d, -1));
        case Kind::string: return u_.string;
        case Kind::binary: return u_.binary->toBase64Encoding();
        default: return String();
    }
}

// ---------------------------------------------------------------------------------------------
// Reading and changing

const Var& Var::operator[](size_t index) const noexcept {
    if (kind_ == Kind::array && index < u_.array->size())
        return (*u_.array)[index];
    return null();
}

const Var& Var::operator[](std::string_view key) const noexcept {
    if (kind_ == Kind::object)
        if (const Var* v = u_.object->find(key))
            return *v;
    return null();
}

Var& Var::operator[](size_t index) {
    if (kind_ == Kind::null)
        becomeArray();
    if (kind_ != Kind::array) {
        thread_local Var scratch;
        scratch = Var();
        return scratch;
    }
    Array& elements = *u_.array;
    if (index >= elements.size())
        elements.resize(index + 1);
    return elements[index];
}

Var Var::getProperty(std::string_view key, const Var& defaultValue) const {
    if (kind_ == Kind::object)
        if (const Var* v = u_.object->find(key))
            return *v;
    return defaultValue;
}

bool Var::hasProperty(std::string_view key) const noexcept {
    return kind_ == Kind::object && u_.object->find(key) != nullptr;
}

Var& Var::setProperty(std::string_view key, Var value) {
    if (kind_ == Kind::null)
        becomeObject();
    if (kind_ == Kind::object)
        u_.object->set(key, std::move(value));
    return *this;
}

bool Var::removeProperty(std::string_view key) {
    return kind_ == Kind::object && u_.object->remove(key);
}

void Var::append(Var value) {
    if (kind_ == Kind::null)
        becomeArray();
    if (kind_ == Kind::array)
        u_.array->push_back(std::move(value));
}

void Var::insert(size_t index, Var value) {
    if (kind_ == Kind::null)
        becomeArray();
    if (kind_ != Kind::array)
        return;
    Array& elements = *u_.array;
    elements.insert(elements.begin() + ptrdiff_t(std::min(index, elements.size())), std::move(value));
}

void Var::removeAt(size_t index) {
    if (kind_ == Kind::array && index < u_.array->size())
        u_.array->erase(u_.array->begin() + ptrdiff_t(index));
}

// ---------------------------------------------------------------------------------------------
// Comparison and deep copies

bool Var::equals(const Var& other) const noexcept {
    if (isNumber() && other.isNumber()) {
        if (kind_ == Kind::integer && other.kind_ == Kind::integer)
            return u_.i == other.u_.i;
        return toDouble() == other.toDouble();
    }
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
        case Kind::null: return true;
        case Kind::boolean: return u_.b == other.u_.b;
        case Kind::string: return bytesOf(u_.string) == bytesOf(other.u_.string);
        case Kind::binary: return *u_.binary == *other.u_.binary;
        case Kind::array: {
            const Array& a = *u_.array;
            const Array& b = *other.u_.array;
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!a[i].equals(b[i]))
                    return false;
            return true;
        }
        case Kind::object: {
            const Object& a = *u_.object;
            const Object& b = *other.u_.object;
            if (a.size() != b.size())
                return false;
            for (const auto& pair : a) {
                const Var* v = b.find(bytesOf(pair.key));
                if (!v || !pair.value.equals(*v))
                    return false;
            }
            return true;
        }
        default: return false;
    }
}

Var Var::clone() const {
    switch (kind_) {
        case Kind::array: {
            Array copy;
            copy.reserve(u_.array->size());
            for (const Var& v : *u_.array)
                copy.push_back(v.clone());
            return Var(std::move(copy));
        }
        case Kind::object: {
            // Pair by pair, keeping whatever is there; the index is copied as it is.
            Object copy;
            copy.pairs_.reserve(u_.object->pairs_.size());
            for (const auto& pair : u_.object->pairs_)
                copy.pairs_.push_back({pair.key, pair.value.clone()});
            copy.slots_ = u_.object->slots_;
            return Var(std::move(copy));
        }
        case Kind::binary: return Var(MemoryBlock(*u_.binary));
        default: return *this;
    }
}

// ---------------------------------------------------------------------------------------------
// Var::Object

namespace {

inline size_t hashKey(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }

}  // namespace

ptrdiff_t Var::Object::indexOf(std::string_view key) const noexcept {
    if (slots_.empty()) {
        for (size_t i = 0; i < pairs_.size(); ++i) {
            const std::string_view k = bytesOf(pairs_[i].key);
            if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0)
                return ptrdiff_t(i);
        }
        return -1;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t s = hashKey(key) & mask;; s = (s + 1) & mask) {
        const uint32_t slot = slots_[s];
        if (slot == 0)
            return -1;
        if (bytesOf(pairs_[slot - 1].key) == key)
            return ptrdiff_t(slot - 1);
    }
}

Var* Var::Object::find(std::string_view key) noexcept {
    const ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &pairs_[size_t(i)].value;
}

const Var* Var::Object::find(std::string_view key) const noexcept {
    const ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &pairs_[size_t(i)].value;
}

void Var::Object::set(std::string_view key, Var value) {
    if (Var* existing = find(key))
        *existing = std::move(value);
    else
        appendPair(String(key), std::move(value));
}

void Var::Object::set(String&& key, Var value) {
    if (Var* existing = find(bytesOf(key)))
        *existing = std::move(value);
    else
        appendPair(std::move(key), std::move(value));
}

bool Var::Object::remove(std::string_view key) {
    const ptrdiff_t i = indexOf(key);
    if (i < 0)
        return false;
    pairs_.erase(pairs_.begin() + i);
    rebuildIndex();
    return true;
}

void Var::Object::appendPair(String&& key, Var&& value) {
    pairs_.push_back({std::move(key), std::move(value)});
    if (pairs_.size() < kIndexFrom)
        return;
    // Keep the table at most half full.
    if (slots_.size() < pairs_.size() * 2)
        rebuildIndex();
    else
        addToIndex(pairs_.size() - 1);
}

void Var::Object::rebuildIndex() {
    slots_.clear();
    if (pairs_.size() < kIndexFrom)
        return;
    size_t capacity = 64;
    while (capacity < pairs_.size() * 4)
        capacity *= 2;
    slots_.assign(capacity, 0);
    for (size_t i = 0; i < pairs_.size(); ++i)
        addToIndex(i);
}

void Var::Object::addToIndex(size_t position) noexcept {
    const size_t mask = slots_.size() - 1;
    size_t s = hashKey(bytesOf(pairs_[position].key)) & mask;
    while (slots_[s] != 0)
        s = (s + 1) & mask;
    slots_[s] = uint32_t(position + 1);
}

}  // namespace morvel
