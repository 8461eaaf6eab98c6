#pragma once
#include <chrono>
#include <cstdint>
#include <map>

#include "content/DocumentExtractor.h"

namespace vorlix {

// The limits of one ExtractDocument call, all members and depths together:
// bytes unpacked, the ratio against the bytes read of the file, the time, and
// the caller's cancel. Keeps the first fault met.
class ExtractBudget {
public:
    explicit ExtractBudget(const ExtractContext& context);

    // Bytes just unpacked (out of a decompressor, or text out of a document);
    // false: stop, the status says why.
    bool Charge(int64_t bytes);
    // Bytes [offset, offset + length) of the file the walk met were read: the
    // ratio is measured against the bytes read, each once however often.
    void Read(int64_t offset, int64_t length);
    // The time and the cancel; false: stop.
    bool Poll();

    // A fault that leaves the rest to do (an encrypted member, a broken one).
    void Fault(ExtractStatus status);
    // A fault after which nothing more is unpacked.
    void Stop(ExtractStatus status);
    bool Stopped() const { return stopped_; }
    ExtractStatus Status() const { return status_; }
    const ExtractLimits& Limits() const { return context_.limits; }
    int ScratchFolderFd() const { return context_.scratchFolderFd; }
    int64_t Unpacked() const { return unpacked_; }

private:
    const ExtractContext& context_;
    std::chrono::steady_clock::time_point deadline_;
    int64_t unpacked_ = 0, read_ = 0;
    std::map<int64_t, int64_t> readRanges_; // start -> end, apart from each other
    ExtractStatus status_ = ExtractStatus::Ok;
    bool stopped_ = false;
};

// The caller's sink behind the budget: counts what is written, polls the time
// and the cancel at least every 64 KiB, and turns a refusal of the caller's
// sink into NoRoom (unless the budget stopped first).
class BudgetSink : public TextSink {
public:
    BudgetSink(TextSink& inner, ExtractBudget& budget)
        : inner_(inner)
        , budget_(budget)
    {
    }

    void BeginSegment(std::string_view label) override { inner_.BeginSegment(label); }
    bool Write(const void* data, size_t length) override;
    bool KeepGoing() override;

    // Whether what is written counts as unpacked: yes for the text a parser
    // takes out of a whole file (a PDF's streams), no where the unpacked bytes
    // were charged as they came out of an archive.
    void SetCharging(bool charging) { charging_ = charging; }
    int64_t Written() const { return written_; }

private:
    static constexpr int64_t kPollBytes = 64 << 10;
    TextSink& inner_;
    ExtractBudget& budget_;
    int64_t written_ = 0, sincePoll_ = 0;
    bool charging_ = false;
};

// Sets a sink's charging for a scope.
class ChargingScope {
public:
    ChargingScope(BudgetSink& sink, bool charging)
        : sink_(sink)
    {
        sink_.SetCharging(charging);
    }
    ~ChargingScope() { sink_.SetCharging(false); }
    ChargingScope(const ChargingScope&) = delete;
    ChargingScope& operator=(const ChargingScope&) = delete;

private:
    BudgetSink& sink_;
};

} // namespace vorlix
