/*
 * Collects measurements by repeated searches through one open file, a limited number per call.
 * Open must succeed before Continue does any work, and next_ carries the search position from one
 * slice to the next.
 */
#include "document/measurement_list.h"

#include <algorithm>

bool MeasurementScan::Open(const std::string& path)
{
    entries_.clear();
    next_ = 0;
    length_ = 0;
    done_ = true;
    std::string opened = path;
    // The window says itself that the file cannot be listed.
    file_.m_showMessages = false;
    if (!file_.OpenDataFile(opened, true, false))
        return false;
    length_ = file_.GetLength();
    done_ = false;
    return true;
}

bool MeasurementScan::Continue(std::size_t count)
{
    for (std::size_t i = 0; i < count && !done_; ++i) {
        if (entries_.size() >= kMaxEntries) {
            done_ = true;
            break;
        }
        std::uint64_t start = next_;
        plat::OleDateTime time;
        std::int32_t wave = 0;
        // The search gets a copy of next_, and next_ moves on only after a find; a result of 0
        // ends the listing.
        const std::uint64_t after = file_.FindNextMeasurement(start, time, wave);
        if (after == 0) {
            done_ = true;
            break;
        }
        const bool valid = time.GetStatus() == plat::OleDateTime::valid;
        entries_.push_back({start, valid ? time.GetDate() : 0.0, wave != 0});
        next_ = after;
    }
    if (done_ && file_.IsOpen()) {
        // Percent then reads 100 even when kMaxEntries stopped the search before the end of the
        // file.
        next_ = length_;
        file_.Close();
    }
    return !done_;
}

int MeasurementScan::Percent() const
{
    if (length_ == 0)
        return done_ ? 100 : 0;
    return static_cast<int>(std::min<std::uint64_t>(next_, length_) * 100 / length_);
}
