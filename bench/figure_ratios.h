// Figures the benchmarks of one run record (one per repetition) and the ratios between them,
// printed after the run from the figures' medians: a path's ratio to its floor shows beside
// both, measured in the same run. A ratio whose figures the run did not record (a filtered
// run) is left out.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class FigureRatios {
public:
    static FigureRatios& Instance() {
        static FigureRatios* ratios = new FigureRatios();
        return *ratios;
    }

    // One repetition's figure. A benchmark whose iterations the library chooses is called with
    // a few small counts first: only the figures of the largest count recorded under a key count.
    void Record(const std::string& key, double value, long iterations = 0) {
        figures_[key].push_back(Figure{value, iterations});
    }

    // The median of the figures recorded under the key; false when there are none.
    bool Median(const std::string& key, double* median) const {
        const auto found = figures_.find(key);
        if (found == figures_.end() || found->second.empty()) return false;
        long most = 0;
        for (const Figure& figure : found->second) most = std::max(most, figure.iterations);
        std::vector<double> values;
        for (const Figure& figure : found->second) {
            if (figure.iterations == most) values.push_back(figure.value);
        }
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        *median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
        return true;
    }

    // A line of the table: label, then numerator / denominator with both medians.
    void AddRatio(const std::string& label, const std::string& numerator, const std::string& denominator) {
        ratios_.push_back(Ratio{label, numerator, denominator});
    }

    void Print(FILE* out) const {
        bool any = false;
        for (const Ratio& ratio : ratios_) {
            double top = 0.0, bottom = 0.0;
            if (!Median(ratio.numerator, &top) || !Median(ratio.denominator, &bottom) || bottom <= 0.0) continue;
            if (!any) fprintf(out, "\nRatios of this run (medians of the repetitions):\n");
            any = true;
            fprintf(out, "  %-44s %7.2fx   (%s %.4g / %s %.4g)\n", ratio.label.c_str(), top / bottom,
                    ratio.numerator.c_str(), top, ratio.denominator.c_str(), bottom);
        }
        fflush(out);
    }

private:
    struct Ratio {
        std::string label, numerator, denominator;
    };
    struct Figure {
        double value;
        long iterations;
    };
    std::map<std::string, std::vector<Figure>> figures_;
    std::vector<Ratio> ratios_;
};

// A bench file whose main is the library's declares one of these at namespace scope: its ratios
// print when the program ends.
struct FigureRatiosPrintedAtExit {
    ~FigureRatiosPrintedAtExit() { FigureRatios::Instance().Print(stdout); }
};
