#include "settings/macro_table.h"

#include "base/cell.h"

#include <algorithm>

namespace rivelo {

std::u16string MacroRecord::name() const {
    std::u16string out;
    for (int i = 0; i < kNameUnits; ++i) {
        const auto unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit == 0) {
            break;
        }
        out.push_back(unit);
    }
    return out;
}

std::u16string_view MacroRecord::storedName(std::u16string_view name) {
    name = name.substr(0, name.find(u'\0'));
    std::size_t n = std::min<std::size_t>(name.size(), kNameUnits - 1);
    if (n > 0 && n < name.size() && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) {
        --n; // keep surrogate pairs whole
    }
    return name.substr(0, n);
}

void MacroRecord::setName(std::u16string_view name) {
    name = storedName(name);
    const std::size_t n = name.size();
    for (std::size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(name[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
    }
    bytes[2 * n] = 0;
    bytes[2 * n + 1] = 0;
}

MacroStep MacroRecord::step(int k) const {
    const auto i = static_cast<int>(indexIn(k, kStepSlots));
    return MacroStep{bytes[kStepKeyOffset + 2 * i], bytes[kStepKeyOffset + 2 * i + 1],
                     u16At(kStepDelayOffset + 2 * i)};
}

void MacroRecord::setStep(int k, const MacroStep& s) {
    const auto i = static_cast<int>(indexIn(k, kStepSlots));
    bytes[kStepKeyOffset + 2 * i] = s.code;
    bytes[kStepKeyOffset + 2 * i + 1] = s.action;
    setU16At(kStepDelayOffset + 2 * i, s.delayMs);
}

void MacroRecord::setSteps(const std::vector<MacroStep>& steps) {
    const auto n = std::min<std::size_t>(steps.size(), kMaxSteps);
    setStepCount(static_cast<std::uint8_t>(n));
    for (std::size_t k = 0; k < n; ++k) {
        setStep(static_cast<int>(k), steps[k]);
    }
}

void MacroRecord::resetHeader() {
    setRepeatMode(0);
    setRepeatCount(1);
    setStepCount(0);
}

void MacroTable::changedLocked(int slot) {
    revision_ = ++changes_;
    if (slot >= 0 && slot < kMacroSlots) {
        slotChanged_[static_cast<std::size_t>(slot)] = revision_;
    } else {
        countChanged_ = revision_;
    }
}

std::uint64_t MacroTable::revision() const {
    std::lock_guard lock(mu_);
    return revision_;
}

void MacroTable::markSaved() {
    std::lock_guard lock(mu_);
    savedRevision_ = revision_;
}

bool MacroTable::unsaved() const {
    std::lock_guard lock(mu_);
    return revision_ != savedRevision_;
}

void MacroTable::restore(int slot, const MacroRecord& r, std::uint64_t since) {
    std::lock_guard lock(mu_);
    if (slot < 0 || slot >= kMacroSlots) {
        return;
    }
    const auto at = static_cast<std::size_t>(slot);
    slots_[at] = r;
    bool othersKept = countChanged_ <= since;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        othersKept = othersKept && (i == at || slotChanged_[i] <= since);
    }
    if (othersKept) {
        revision_ = since;
        slotChanged_[at] = std::min(slotChanged_[at], since);
    } else {
        changedLocked(slot);
    }
}

int MacroTable::count() const {
    std::lock_guard lock(mu_);
    return count_;
}

void MacroTable::setCount(int n) {
    std::lock_guard lock(mu_);
    const auto count = static_cast<std::int16_t>(n >= 0 && n <= kMacroSlots ? n : 0);
    if (count != count_) {
        count_ = count;
        changedLocked(-1);
    }
}

int MacroTable::selected() const {
    std::lock_guard lock(mu_);
    return selected_;
}

void MacroTable::setSelected(int slot) {
    std::lock_guard lock(mu_);
    selected_ = slot;
}

MacroRecord MacroTable::record(int slot) const {
    std::lock_guard lock(mu_);
    return slots_[indexIn(slot, kMacroSlots)];
}

void MacroTable::setRecord(int slot, const MacroRecord& r) {
    modify(slot, [&](MacroRecord& dst) { dst = r; });
}

int MacroTable::findLocked(std::u16string_view name) const {
    name = MacroRecord::storedName(name);
    for (int i = 0; i < count_; ++i) {
        if (slots_[static_cast<std::size_t>(i)].name() == name) {
            return i;
        }
    }
    return count_;
}

int MacroTable::findMacroByName(std::u16string_view name) const {
    std::lock_guard lock(mu_);
    return findLocked(name);
}

void MacroTable::addMacro(std::u16string_view name) {
    std::lock_guard lock(mu_);
    if (count_ >= kMacroSlots || MacroRecord::storedName(name).empty()) {
        return;
    }
    const int found = findLocked(name);
    if (found < count_) {
        selected_ = found;
        return;
    }
    auto& r = slots_[static_cast<std::size_t>(count_)];
    r.setName(name);
    r.resetHeader();
    selected_ = count_;
    ++count_;
    changedLocked(-1);
}

void MacroTable::deleteMacro(int index) {
    std::lock_guard lock(mu_);
    if (index < 0 || index >= count_) {
        return;
    }
    for (int i = index; i + 1 < count_; ++i) {
        slots_[static_cast<std::size_t>(i)] = slots_[static_cast<std::size_t>(i + 1)];
    }
    slots_[static_cast<std::size_t>(count_ - 1)].resetHeader();
    --count_;
    selected_ = index > 0 ? index - 1 : 0;
    changedLocked(-1);
}

void MacroTable::clearMacro(int index, std::u16string_view name) {
    std::lock_guard lock(mu_);
    if (index < 0 || index >= kMacroSlots) {
        return;
    }
    auto& r = slots_[static_cast<std::size_t>(index)];
    const MacroRecord before = r;
    r = MacroRecord{};
    r.setName(name);
    r.resetHeader();
    selected_ = index;
    if (r.bytes != before.bytes) {
        changedLocked(index);
    }
}

bool MacroTable::insertStep(int slot, int a, std::uint8_t code, std::uint8_t action) {
    std::lock_guard lock(mu_);
    if (slot < 0 || slot >= kMacroSlots) {
        return false;
    }
    auto& r = slots_[static_cast<std::size_t>(slot)];
    const int n = r.steps();
    if (n >= kMaxSteps) {
        return false;
    }
    a = std::clamp(a, 0, n);
    r.setStepCount(static_cast<std::uint8_t>(n + 1));
    for (int i = n; i > a; --i) {
        r.setStep(i, r.step(i - 1));
    }
    r.setStep(a, MacroStep{code, action, kInsertedStepDelayMs});
    changedLocked(slot);
    return true;
}

void MacroTable::deleteStep(int slot, int c) {
    std::lock_guard lock(mu_);
    if (slot < 0 || slot >= kMacroSlots) {
        return;
    }
    auto& r = slots_[static_cast<std::size_t>(slot)];
    const int n = r.steps();
    if (c < 0 || c >= n) {
        return;
    }
    for (int i = c; i + 1 < n; ++i) {
        r.setStep(i, r.step(i + 1));
    }
    r.setStepCount(static_cast<std::uint8_t>(n - 1));
    changedLocked(slot);
}

void MacroTable::reset() {
    std::lock_guard lock(mu_);
    slots_ = {};
    count_ = 0;
    selected_ = 0;
    changedLocked(-1);
}

} // namespace rivelo
