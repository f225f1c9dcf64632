#pragma once

#include <cmath>

namespace qel::fx::wdf
{
/** Wave digital filter elements: a circuit is a tree of these, composed by value, with an unadaptable source at the
    root. Each port carries an incident wave a (into the element) and a reflected wave b, so that its voltage is
    (a + b) / 2 and its current (a - b) / (2 R). The reactive elements are discretised with the trapezoidal rule, so a
    circuit responds as the bilinear transform of its analogue transfer function (without pre-warping).

    One sample: set the source, then `root.process()`, then read element voltages. After changing a component
    value, call `updateImpedance()` on the root, which recomputes the port resistances from the leaves up. Nothing
    here allocates or calls through a virtual table. */

/** The state of one port. */
struct Port
{
    float resistance = 1.0f;
    float incident = 0.0f;  // a, towards the element
    float reflected = 0.0f; // b, away from the element

    [[nodiscard]] float voltage() const noexcept { return 0.5f * (incident + reflected); }
    [[nodiscard]] float current() const noexcept { return 0.5f * (incident - reflected) / resistance; }
};

class Resistor
{
public:
    explicit Resistor (float ohms = 1.0f) noexcept { port.resistance = ohms; }

    void setResistance (float ohms) noexcept { port.resistance = ohms; }
    [[nodiscard]] float resistance() const noexcept { return port.resistance; }

    void updateImpedance() noexcept {}
    void reset() noexcept { port.incident = port.reflected = 0.0f; }

    float reflect() noexcept { return port.reflected = 0.0f; }
    void accept (float a) noexcept { port.incident = a; }

    [[nodiscard]] float voltage() const noexcept { return port.voltage(); }
    [[nodiscard]] float current() const noexcept { return port.current(); }
    [[nodiscard]] float portResistance() const noexcept { return port.resistance; }

private:
    Port port;
};

/** Port resistance 1 / (2 fs C); reflects the wave that it received one sample earlier. */
class Capacitor
{
public:
    explicit Capacitor (float farads = 1.0e-6f, double sampleRate = 48000.0) noexcept
        : capacitance (farads)
        , fs (sampleRate)
    {
        updateImpedance();
    }

    void setSampleRate (double sampleRate) noexcept
    {
        fs = sampleRate;
        updateImpedance();
    }

    void setCapacitance (float farads) noexcept
    {
        capacitance = farads;
        updateImpedance();
    }

    [[nodiscard]] float getCapacitance() const noexcept { return capacitance; }

    void updateImpedance() noexcept { port.resistance = static_cast<float> (1.0 / (2.0 * fs * capacitance)); }
    void reset() noexcept { port.incident = port.reflected = state = 0.0f; }
    [[nodiscard]] bool isFinite() const noexcept { return std::isfinite (state); }

    float reflect() noexcept { return port.reflected = state; }
    void accept (float a) noexcept { port.incident = state = a; }

    [[nodiscard]] float voltage() const noexcept { return port.voltage(); }
    [[nodiscard]] float current() const noexcept { return port.current(); }
    [[nodiscard]] float portResistance() const noexcept { return port.resistance; }

private:
    Port port;
    float state = 0.0f;
    float capacitance;
    double fs;
};

/** Port resistance 2 fs L; reflects the negated wave that it received one sample earlier. */
class Inductor
{
public:
    explicit Inductor (float henries = 1.0e-3f, double sampleRate = 48000.0) noexcept
        : inductance (henries)
        , fs (sampleRate)
    {
        updateImpedance();
    }

    void setSampleRate (double sampleRate) noexcept
    {
        fs = sampleRate;
        updateImpedance();
    }

    void setInductance (float henries) noexcept
    {
        inductance = henries;
        updateImpedance();
    }

    [[nodiscard]] float getInductance() const noexcept { return inductance; }

    void updateImpedance() noexcept { port.resistance = static_cast<float> (2.0 * fs * inductance); }
    void reset() noexcept { port.incident = port.reflected = state = 0.0f; }
    [[nodiscard]] bool isFinite() const noexcept { return std::isfinite (state); }

    float reflect() noexcept { return port.reflected = -state; }
    void accept (float a) noexcept { port.incident = state = a; }

    [[nodiscard]] float voltage() const noexcept { return port.voltage(); }
    [[nodiscard]] float current() const noexcept { return port.current(); }
    [[nodiscard]] float portResistance() const noexcept { return port.resistance; }

private:
    Port port;
    float state = 0.0f;
    float inductance;
    double fs;
};

/** Two elements in series, seen from the parent as one port adapted to R1 + R2 (so it reflects nothing at once).
    All three ports point into the adaptor, so their voltages sum to zero: the parent sees -(v1 + v2). A pair nested
    in another series adaptor therefore reads turned round against the outer loop. */
template <typename First, typename Second>
class Series
{
public:
    First first;
    Second second;

    void updateImpedance() noexcept
    {
        first.updateImpedance();
        second.updateImpedance();
        resistance = first.portResistance() + second.portResistance();
        firstShare = first.portResistance() / resistance;
    }

    void reset() noexcept
    {
        first.reset();
        second.reset();
        fromFirst = fromSecond = 0.0f;
    }

    float reflect() noexcept
    {
        fromFirst = first.reflect();
        fromSecond = second.reflect();
        return -(fromFirst + fromSecond);
    }

    /** Scatters the parent's wave: each child gets its own wave less its share (R_k / R) of the sum of all three. */
    void accept (float a) noexcept
    {
        const float sum = a + fromFirst + fromSecond;
        const float toFirst = fromFirst - firstShare * sum;
        first.accept (toFirst);
        // The series law sum(v) = 0 gives the second child's wave without a second product.
        second.accept (-(a + toFirst));
    }

    [[nodiscard]] float portResistance() const noexcept { return resistance; }

private:
    float resistance = 2.0f;
    float firstShare = 0.5f;
    float fromFirst = 0.0f, fromSecond = 0.0f;
};

/** Turns its child's port round: the same resistance, waves negated both ways. */
template <typename Child>
class PolarityInverter
{
public:
    Child child;

    void updateImpedance() noexcept { child.updateImpedance(); }
    void reset() noexcept { child.reset(); }

    float reflect() noexcept { return -child.reflect(); }
    void accept (float a) noexcept { child.accept (-a); }

    [[nodiscard]] float portResistance() const noexcept { return child.portResistance(); }
};

/** An ideal voltage source at the root of the tree: it holds its port at the set voltage, b = 2 V - a. */
template <typename Child>
class IdealVoltageSource
{
public:
    Child child;

    void setVoltage (float volts) noexcept { voltage = volts; }
    void updateImpedance() noexcept { child.updateImpedance(); }
    void reset() noexcept { child.reset(); }

    /** Runs one sample through the tree: the child's reflected wave up, the source's answer back down. */
    void process() noexcept { child.accept (2.0f * voltage - child.reflect()); }

private:
    float voltage = 0.0f;
};
} // namespace qel::fx::wdf
