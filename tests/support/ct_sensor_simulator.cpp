/*
 * Plays the sensor's end of a serial line on a thread of its own. Run gathers incoming bytes into
 * batches, Handle splits them into command lines and sample requests, Command changes the state
 * and picks the answer, and Write sends the reply. mutex_ is held while a batch is handled, but
 * not while its reply goes out. Nothing is answered before Start, and Stop joins the thread before
 * the device is closed. SimulatedCtSensor ties a simulator to a test line and replaces the
 * platform clock for as long as it lives.
 */
#include "support/ct_sensor_simulator.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

#include "platform/format.h"

namespace testsupport {

namespace {

// Commands each model knows in each dialect.
const std::set<std::string> kFormatSi = {"FORMAT", "NCYCLES", "SINGLESAMPLE", "AUTORUN", "REFPRESS", "OUTPUTTIME",
                                         "OUTPUTBINARY", "OUTPUTSAL", "OUTPUTSV", "QS", "STOP"};
const std::set<std::string> kFormatSm = {"FORMAT", "NAVG", "SAMPLENUM", "REFPRESS", "STORETIME",
                                         "SYNCWAIT", "SYNCMODE", "QS", "STOP"};
// The one set with START and without QS: here sampling begins with START, and QS gets the error
// line.
const std::set<std::string> kOutputSi = {"OUTPUTEXECUTEDTAG", "SAMPLEMODE", "OUTPUTFORMAT", "OUTPUTTIME", "OUTPUTSAL",
                                         "OUTPUTSV", "STOREDATA", "AUTORUN", "START", "STOP"};
const std::set<std::string> kOutputSm = {"OUTPUTFORMAT", "REFERENCEPRESSURE", "OUTPUTSAL", "OUTPUTSV",
                                         "SYNCMODE", "QS", "STOP"};

// Strips spaces only, not tabs. "  QS " gives first 2 and last 3, so two characters from 2, "QS";
// a text of nothing but spaces gives an empty string.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

CtSensorSimulator::CtSensorSimulator(std::unique_ptr<plat::SerialDevice> farEnd, Model model, Dialect dialect,
                                     std::function<void()> vanish)
    : device_(std::move(farEnd)), vanish_(std::move(vanish)), model_(model), dialect_(dialect)
{
}

// The thread reads from device_, so it has to be joined before the device closes.
CtSensorSimulator::~CtSensorSimulator()
{
    Stop();
    if (device_)
        device_->Close();
}

void CtSensorSimulator::Start()
{
    if (running_ || !device_)
        return;
    // Breaks that came before the start are not counted and wake nothing. No lock is needed, as
    // the thread does not run yet.
    breaksSeen_ = device_->Input().BreakCount();
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

// May be called repeatedly: joinable() is false once the thread has been joined, so the destructor
// can call it again after Vanish.
void CtSensorSimulator::Stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

// This setter and the ones below take mutex_, which Run holds for a whole batch, so a change takes
// effect between two batches and not in the middle of one.
void CtSensorSimulator::SetAsleep(bool asleep)
{
    std::lock_guard<std::mutex> lock(mutex_);
    asleep_ = asleep;
}

// Command compares with text it has put in upper case, so the command has to be given in upper
// case here.
void CtSensorSimulator::Refuse(const std::string& command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refused_.insert(command);
}

void CtSensorSimulator::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void CtSensorSimulator::SetValues(double temperature, double step, double conductivity, double pressure)
{
    std::lock_guard<std::mutex> lock(mutex_);
    temperature_ = temperature;
    step_ = step;
    conductivity_ = conductivity;
    pressure_ = pressure;
}

void CtSensorSimulator::SendRaw(const std::string& bytes)
{
    Write(bytes);
}

void CtSensorSimulator::Vanish()
{
    // Stops the simulator first, so that nothing uses the line as it goes.
    Stop();
    // From here on Write drops its bytes, so a late SendRaw does not touch the device.
    vanished_ = true;
    if (vanish_)
        vanish_();
    else if (device_)
        device_->Close();
}

std::vector<std::string> CtSensorSimulator::Commands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

// Compares whole lines in upper case: "OUTPUTFORMAT=4" is not counted under "OUTPUTFORMAT".
std::size_t CtSensorSimulator::CountOf(const std::string& command) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count(commands_.begin(), commands_.end(), command));
}

std::string CtSensorSimulator::SampleLine(int n) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return SampleLineLocked(n);
}

// The caller holds mutex_. Handle needs this variant because it runs under the lock already, and
// locking a std::mutex twice on one thread is undefined. With the default values sample 2 has
// temperature 15.0 + 2 x 0.25 = 15.5.
std::string CtSensorSimulator::SampleLineLocked(int n) const
{
    const double t = temperature_ + n * step_;
    if (dialect_ == Dialect::Format)
        return plat::Format("%9.4f,%10.5f,%10.3f\r\n", t, conductivity_, pressure_);
    // Format 4 adds the sample number as a fourth column.
    if (outputFormat_ == 4)
        return plat::Format("%9.4f, %9.5f, %9.3f, %6d\r\n", t, conductivity_, pressure_, n);
    return plat::Format("%9.4f, %9.5f, %9.3f\r\n", t, conductivity_, pressure_);
}

// Returns false on timeout. samples_ grows under mutex_ and Run notifies afterwards, so no wake-up
// is lost between the test and the wait.
bool CtSensorSimulator::WaitForSamples(int n, unsigned timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return samples_ >= n; });
}

void CtSensorSimulator::Run()
{
    std::uint8_t chunk[1024];
    while (running_) {
        std::size_t got = 0;
        // Up to 20 ms for the first byte, then what is there.
        int err = device_->Input().Read(chunk, sizeof chunk, got, {plat::kMaxDword, plat::kMaxDword, 20});
        // A cancelled read ends the loop; other errors are retried after a short real pause that
        // keeps the loop from spinning.
        if (err == ECANCELED)
            break;
        if (err != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::string batch(reinterpret_cast<const char*>(chunk), got);
        // What one write sent arrives together: take bytes until the line is quiet.
        while (got > 0 && running_) {
            got = 0;
            if (device_->Input().Read(chunk, sizeof chunk, got, {plat::kMaxDword, plat::kMaxDword, 10}) != 0)
                break;
            batch.append(reinterpret_cast<const char*>(chunk), got);
        }
        const std::uint64_t breaks = device_->Input().BreakCount();
        // A break brings no bytes, so an empty batch still has to be handled when the break count
        // has moved.
        if (batch.empty() && breaks == breaksSeen_)
            continue;
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The break is applied before the bytes of its batch, so a command that arrives with
            // it finds the sensor awake and an empty line_.
            if (breaks != breaksSeen_) {
                breaks_ += static_cast<int>(breaks - breaksSeen_);
                breaksSeen_ = breaks;
                asleep_ = false;
                line_.clear();
            }
            reply = Handle(batch);
        }
        // Written after the lock is released, so that a slow write does not hold up the test's
        // calls.
        if (!reply.empty())
            Write(reply);
        cv_.notify_all();
    }
}

// Needs mutex_ held. An unfinished command stays in line_ until a later batch brings its carriage
// return.
std::string CtSensorSimulator::Handle(const std::string& bytes)
{
    std::string out;
    bool prompt = false;
    for (char c : bytes) {
        if (asleep_) {
            // The SI model wakes on any character; the SM model only on a break.
            if (model_ == Model::Si)
                asleep_ = false;
            continue;
        }
        // While sampling, a space is a request and does not enter line_. Silence still counts it
        // in requests_, but samples_ stands still, so the next answer carries on with the same
        // sample number.
        if (c == ' ' && sampling_) {
            ++requests_;
            if (!silent_)
                out += SampleLineLocked(samples_++);
            continue;
        }
        if (c == '\n')
            continue;
        if (c == '\r') {
            bool wantsPrompt = false;
            out += Command(Trimmed(line_), wantsPrompt);
            prompt = prompt || wantsPrompt;
            line_.clear();
            continue;
        }
        // Two good commands in one batch, such as "REFPRESS=0" and "OUTPUTSV=N" in the Format
        // dialect of the SI model, give two line ends and then a single "S>".
        line_ += c;
    }
    // One prompt for what arrived together, as the sensor shows it once it is ready again.
    if (prompt && !silent_)
        out += "S>";
    return out;
}

// Records the line before anything else, so Commands also lists what was refused or met with
// silence. A silent sensor leaves its settings unchanged. prompt tells Handle whether "S>" is due.
std::string CtSensorSimulator::Command(const std::string& line, bool& prompt)
{
    std::string text = line;
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    commands_.push_back(text);
    prompt = false;
    if (silent_)
        return {};
    prompt = true;
    if (text.empty())
        return "\r\n";
    // Without '=' find gives npos, so name is the whole text and value is empty; a bare
    // "OUTPUTFORMAT" therefore counts as a bad format.
    const std::string name = text.substr(0, text.find('='));
    const std::string value = text.find('=') == std::string::npos ? "" : text.substr(text.find('=') + 1);
    const bool badFormat = name == "OUTPUTFORMAT" && value != "1" && value != "4";
    if (refused_.count(text) != 0 || refused_.count(name) != 0 || !Knows(name) || badFormat)
        return "\r\n<Error type='INVALID COMMAND' msg='" + text + "'/>\r\n";

    // QS and START end without an answer or a prompt of their own, since the sensor now waits for
    // spaces.
    if (name == "QS") {
        // Asleep until a space asks for a sample (in single-sample mode).
        sampling_ = singleSample_;
        prompt = false;
        return {};
    }
    if (name == "START") {
        sampling_ = true;
        prompt = false;
        return {};
    }
    if (name == "STOP")
        sampling_ = false;
    else if (name == "OUTPUTEXECUTEDTAG")
        executedTag_ = value != "N";
    else if ((name == "SINGLESAMPLE" || name == "SYNCMODE") && value == "Y")
        singleSample_ = true;
    else if (name == "SAMPLEMODE" && value == "1")
        singleSample_ = true;
    else if (name == "OUTPUTFORMAT")
        outputFormat_ = value == "4" ? 4 : 1;
    // The flag is already updated here, so "OUTPUTEXECUTEDTAG=N" is itself answered without the
    // tag.
    if (dialect_ == Dialect::OutputFormat && executedTag_)
        return "\r\n<Executed/>\r\n";
    return "\r\n";
}

bool CtSensorSimulator::Knows(const std::string& name) const
{
    if (dialect_ == Dialect::Format)
        return (model_ == Model::Si ? kFormatSi : kFormatSm).count(name) != 0;
    return (model_ == Model::Si ? kOutputSi : kOutputSm).count(name) != 0;
}

void CtSensorSimulator::Write(const std::string& bytes)
{
    if (vanished_ || !device_)
        return;
    std::size_t written = 0;
    device_->Write(bytes.data(), bytes.size(), written, 2000);
}

void CtSensorClock::Sleep(unsigned ms)
{
    // Uses real time, not the installed clock; a pause of 999 goes straight to FastClock.
    if (ms >= 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FastClock::Sleep(ms);
}

// The clock is replaced even if the line fails, and the destructor puts it back in either case. On
// failure sim_ stays null, so test Ok() before calling Sim().
SimulatedCtSensor::SimulatedCtSensor(LineKind kind, CtSensorSimulator::Model model,
                                     CtSensorSimulator::Dialect dialect, unsigned scale)
    : line_(std::make_unique<TestLine>(kind)), clock_(scale), previousClock_(plat::SetClock(&clock_))
{
    if (!line_->Ok())
        return;
    std::function<void()> vanish = line_->VanishForTaker();
    sim_ = std::make_unique<CtSensorSimulator>(line_->TakeFar(), model, dialect, vanish);
    sim_->Start();
}

SimulatedCtSensor::~SimulatedCtSensor()
{
    // The simulator's thread ends first; then the old clock returns before clock_ is destroyed, so
    // that the platform is not left with a dangling pointer.
    sim_.reset();
    plat::SetClock(previousClock_);
}

}  // namespace testsupport
