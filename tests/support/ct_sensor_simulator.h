// The serial CT sensor's side of its text protocol, on the far end of a test
// line: command lines ended by a carriage return, answered with the prompt
// "S>" (and "<Executed/>" in the newer dialect unless told not to) or an
// "Error" line; two models (SI, SM) and two command dialects (the one that
// knows "FORMAT=1" and the one that uses "OUTPUTFORMAT="); once configured
// and started it answers every space with one sample line of three
// comma-separated values. It can sleep until woken, refuse commands, stay
// silent, send garbage and vanish.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "support/serial_line_fixture.h"

namespace testsupport {

class CtSensorSimulator {
public:
    enum class Model { Si, Sm };
    enum class Dialect {
        Format,         // "FORMAT=1" and its companions
        OutputFormat,   // "OUTPUTFORMAT=n"; "FORMAT=1" is an error
    };

    CtSensorSimulator(std::unique_ptr<plat::SerialDevice> farEnd, Model model, Dialect dialect,
                      std::function<void()> vanish = {});
    ~CtSensorSimulator();
    CtSensorSimulator(const CtSensorSimulator&) = delete;
    CtSensorSimulator& operator=(const CtSensorSimulator&) = delete;

    void Start();
    void Stop();

    // A sleeping sensor ignores what it is sent until woken: the SM model by
    // a line break, the SI model by any byte (which it drops).
    void SetAsleep(bool asleep);
    // Answers "Error" to a command: its whole text ("OUTPUTFORMAT=4") or its name ("AUTORUN").
    void Refuse(const std::string& command);
    // Answers nothing at all.
    void SetSilent(bool silent);
    // Sample n (from 0) reports temperature + n x step, conductivity and pressure.
    void SetValues(double temperature, double step, double conductivity, double pressure);
    // Bytes out of turn.
    void SendRaw(const std::string& bytes);
    // The line goes away.
    void Vanish();

    // What arrived: command lines in order, without their carriage return
    // ("" for an empty line).
    std::vector<std::string> Commands() const;
    std::size_t CountOf(const std::string& command) const;
    int SamplesSent() const { return samples_; }
    // Sample requests (spaces) that came while sampling, answered or not.
    int Requests() const { return requests_; }
    int Breaks() const { return breaks_; }
    bool Sampling() const { return sampling_; }
    // The sample line of sample n in the active output format.
    std::string SampleLine(int n) const;
    // Waits until n samples have been sent.
    bool WaitForSamples(int n, unsigned timeoutMs = 5000) const;

private:
    void Run();
    // Handles a batch of bytes that arrived together; returns the reply.
    std::string Handle(const std::string& bytes);
    std::string Command(const std::string& line, bool& prompt);
    std::string SampleLineLocked(int n) const;
    bool Knows(const std::string& name) const;
    void Write(const std::string& bytes);

    std::unique_ptr<plat::SerialDevice> device_;
    std::function<void()> vanish_;
    const Model model_;
    const Dialect dialect_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> vanished_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::set<std::string> refused_;
    std::vector<std::string> commands_;
    bool silent_ = false;
    double temperature_ = 15.0, step_ = 0.25, conductivity_ = 4.2914, pressure_ = 0.0;

    // Under the mutex as well; Run's thread changes them.
    std::string line_;
    bool asleep_ = false;
    bool executedTag_ = true;
    bool singleSample_ = false;   // SINGLESAMPLE=Y, SYNCMODE=Y or SAMPLEMODE=1
    int outputFormat_ = 1;
    std::uint64_t breaksSeen_ = 0;
    std::atomic<bool> sampling_{false};
    std::atomic<int> samples_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> breaks_{0};
};

// The fast clock of the CT sensor tests. The link writes its last set-up
// command and pauses a second before it starts listening, which purges the
// line: the long pauses take a little real time as well, so that the line
// carries what was written before them.
class CtSensorClock : public FastClock {
public:
    using FastClock::FastClock;
    void Sleep(unsigned ms) override;
};

// A CT sensor simulator on its own line with a fast clock installed:
// the link's prescribed sleeps pass at once, real waits count (scale clock
// milliseconds per real one).
class SimulatedCtSensor {
public:
    SimulatedCtSensor(LineKind kind, CtSensorSimulator::Model model, CtSensorSimulator::Dialect dialect,
                      unsigned scale = 1);
    ~SimulatedCtSensor();

    bool Ok() const { return sim_ != nullptr; }
    const std::string& PortName() const { return line_->PortName(); }
    CtSensorSimulator& Sim() { return *sim_; }
    FastClock& Clock() { return clock_; }

private:
    std::unique_ptr<TestLine> line_;
    std::unique_ptr<CtSensorSimulator> sim_;
    CtSensorClock clock_;
    plat::Clock* previousClock_;
};

}  // namespace testsupport
