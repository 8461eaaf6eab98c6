/*
 * Enforces one extraction's limits. Charge adds unpacked bytes and stops on total size or on the
 * ratio to bytes read. Read merges read ranges so each byte counts once. Poll checks the cancel
 * and then the deadline. Fault keeps the first status, and Stop also ends all unpacking.
 * BudgetSink charges or polls as it passes writes on.
 */
#include "content/ExtractBudget.h"

#include <algorithm>
#include <iterator>

namespace vorlix {

ExtractBudget::ExtractBudget(const ExtractContext& context)
    : context_(context)
    , deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(context.limits.timeLimitMs))
{
}

bool ExtractBudget::Charge(int64_t bytes)
{
    unpacked_ += bytes;
    const ExtractLimits& limits = context_.limits;
    // The ratio applies only once unpacked passes ratioFrom: with a ratio of 100 and 1000 bytes
    // read, 100001 unpacked stops with TooLarge.
    if (unpacked_ > limits.maxUnpacked || (unpacked_ > limits.ratioFrom && unpacked_ > int64_t(limits.ratio) * read_))
        Stop(ExtractStatus::TooLarge);
    return Poll();
}

void ExtractBudget::Read(int64_t offset, int64_t length)
{
    int64_t start = offset, end = offset + length;
    if (length <= 0)
        return;
    // Join the ranges this one touches; what they held is not new.
    auto it = readRanges_.upper_bound(start);
    if (it != readRanges_.begin() && std::prev(it)->second >= start)
        --it;
    while (it != readRanges_.end() && it->first <= end) {
        start = std::min(start, it->first);
        end = std::max(end, it->second);
        read_ -= it->second - it->first;
        it = readRanges_.erase(it);
    }
    readRanges_.emplace(start, end);
    read_ += end - start;
}

bool ExtractBudget::Poll()
{
    if (stopped_)
        return false;
    // The cancel is checked before the time, so it wins when both apply.
    if (context_.keepGoing && !context_.keepGoing())
        Stop(ExtractStatus::Cancelled);
    else if (std::chrono::steady_clock::now() > deadline_)
        Stop(ExtractStatus::TimedOut);
    return !stopped_;
}

void ExtractBudget::Fault(ExtractStatus status)
{
    if (status_ == ExtractStatus::Ok)
        status_ = status;
}

void ExtractBudget::Stop(ExtractStatus status)
{
    Fault(status);
    stopped_ = true;
}

bool BudgetSink::Write(const void* data, size_t length)
{
    // Charge polls on its own. Without charging the time is polled once per 64 KiB, and in between
    // only the stop flag is checked.
    if (charging_) {
        if (!budget_.Charge(int64_t(length)))
            return false;
    } else if ((sincePoll_ += int64_t(length)) >= kPollBytes) {
        sincePoll_ = 0;
        if (!budget_.Poll())
            return false;
    } else if (budget_.Stopped()) {
        return false;
    }
    if (!inner_.Write(data, length)) {
        // Fault keeps any earlier status, so NoRoom shows only when nothing went wrong before.
        budget_.Stop(ExtractStatus::NoRoom);
        return false;
    }
    written_ += int64_t(length);
    return true;
}

bool BudgetSink::KeepGoing()
{
    if (!budget_.Poll())
        return false;
    if (!inner_.KeepGoing()) {
        budget_.Stop(ExtractStatus::NoRoom);
        return false;
    }
    return true;
}

} // namespace vorlix
