#pragma once
// Printouts of a test go to a recording device (zel::printing::RecordingDevice), with round metrics unless
// told otherwise, on a page wide enough for the printouts' last tab stops (108 at 11 points, 118 at 10);
// the real device comes back when the printer goes. Fixtures derive from it next to their own base.

#include "output/printdevice.h"

#include <memory>

namespace zel::test {

class RecordingPrinter {
public:
    static constexpr double kWidth = 13200;

    RecordingPrinter() = default;
    ~RecordingPrinter() { printing::setDeviceFactory({}); }
    RecordingPrinter(const RecordingPrinter &) = delete;
    RecordingPrinter &operator=(const RecordingPrinter &) = delete;

    // Every printout started from now on records into rec, on a page of this printable height. The device
    // fails at text failAtText (from 1) or at its end when asked; device is the last one made.
    void recordOn(double height = 16000, bool fixedMetrics = true)
    {
        printing::setDeviceFactory([this, height, fixedMetrics](QWidget *) {
            auto d = std::make_unique<printing::RecordingDevice>(&rec, kWidth, height);
            if (fixedMetrics)
                d->useFixedMetrics();
            if (failAtText > 0)
                d->failAtText(failAtText);
            if (failAtEnd)
                d->failAtEnd();
            device = d.get();
            return std::unique_ptr<printing::PrintDevice>(std::move(d));
        });
    }

    printing::Recording rec;
    printing::RecordingDevice *device = nullptr;
    int failAtText = -1;
    bool failAtEnd = false;
};

}  // namespace zel::test
