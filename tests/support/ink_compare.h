#pragma once

// How much two renderings of one drawing agree, as the share of ink found in both.

#include "support/program_run.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

// The shared tools' ink comparison beside the checkout.
inline std::filesystem::path SharedInkCompare()
{
    return std::filesystem::path(CORVANE_SHARED_DIR) / "tools/inkcompare.py";
}

// Whether the shared tools' comparison is at hand (beside the checkout, with its modules).
inline bool HasSharedInkCompare()
{
    return std::filesystem::exists(SharedInkCompare()) &&
           std::system("/usr/bin/python3 -c 'import numpy, PIL' 2>/dev/null") == 0;
}

// Ink overlap of two renderings of one drawing. The shared tools' inkcompare.py decides when
// it is beside the checkout with the Python modules it needs; without it the same measure is
// taken here on a common grid: ink is what differs from the corner colour by more than 48, and
// each image's ink counts as matched within 2 pixels of the other's.
inline double InkF1(const std::filesystem::path &a, const std::filesystem::path &b)
{
    const std::filesystem::path script = SharedInkCompare();
    if (HasSharedInkCompare()) {
        const std::string command = "/usr/bin/python3 " + ShellQuoted(script.string()) + ' ' + ShellQuoted(a.string()) + ' ' + ShellQuoted(b.string());
        std::string output;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            pclose(pipe);
        }
        const size_t at = output.rfind("f1=");
        return at == std::string::npos ? 0.0 : std::stod(output.substr(at + 3));
    }
    QImage first(QString::fromStdString(a.string())), second(QString::fromStdString(b.string()));
    if (first.isNull() || second.isNull())
        return 0.0;
    first = first.convertToFormat(QImage::Format_RGB888);
    second = second.scaled(first.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB888);
    auto ink = [](const QImage &image) {
        const QColor corner = image.pixelColor(0, 0);
        std::vector<bool> mask(static_cast<size_t>(image.width()) * image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                mask[static_cast<size_t>(y) * image.width() + x] =
                    std::max({std::abs(c.red() - corner.red()), std::abs(c.green() - corner.green()),
                              std::abs(c.blue() - corner.blue())}) > 48;
            }
        return mask;
    };
    const std::vector<bool> inkA = ink(first), inkB = ink(second);
    const int w = first.width(), h = first.height();
    auto near = [&](const std::vector<bool> &mask, int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < w && py < h && mask[static_cast<size_t>(py) * w + px])
                    return true;
            }
        return false;
    };
    size_t a_total = 0, a_hit = 0, b_total = 0, b_hit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (inkA[static_cast<size_t>(y) * w + x]) {
                ++a_total;
                a_hit += near(inkB, x, y);
            }
            if (inkB[static_cast<size_t>(y) * w + x]) {
                ++b_total;
                b_hit += near(inkA, x, y);
            }
        }
    if (a_total == 0 || b_total == 0)
        return a_total == b_total ? 1.0 : 0.0;
    const double precision = static_cast<double>(a_hit) / a_total, recall = static_cast<double>(b_hit) / b_total;
    return precision + recall == 0 ? 0 : 2 * precision * recall / (precision + recall);
}

} // namespace corvane::test
