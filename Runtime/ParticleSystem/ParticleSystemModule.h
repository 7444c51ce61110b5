#pragma once

// The common base of a particle system's modules.

// The system knows every module's class and calls it directly, only while "enabled" is set; the
// destructor is the one virtual operation.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledAtStart) : enabled(enabledAtStart) {}
    virtual ~ParticleSystemModule() = default;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled;
};
