#pragma once

// Small pieces every window benchmark uses: milliseconds from a timer's
// nanoseconds, the median of repeated runs, and a filter that notes a
// widget's first paint.
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <vector>

namespace kivaro::bench {

inline double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

inline double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class Pintura : public QObject {
public:
    bool pintou = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) pintou = true;
        return false;
    }
};

} // namespace kivaro::bench
