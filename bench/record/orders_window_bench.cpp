// Opening the orders window on 10,000 orders and loading one, beside a tick: a timer of the
// window's thread at the run's 20 ms, as the form's tick is. Measured on Qt's offscreen platform:
//   BM_OpenOrdersWindowAndLoad  the window made and shown until its table holds every order, an
//                               order selected by its number and "Nacist zakazku" pressed until
//                               the order with its article is handed over; the counter
//                               longest_gap_ms is the tick's longest gap over all of that (the
//                               worst of the rounds), tick_ms what the tick asks for
//   BM_ReadOrders               the orders alone, read from the file (on the window's worker)
// Usage: orders_window_bench [--orders N] [--benchmark_* options]
//   N: how many orders the record holds (default 10,000).
// The record is written once per process into a temporary folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "orders/orders_window.h"
#include "record/articles.h"
#include "record/orders.h"
#include "record/record_store.h"
#include "temp_dir.h"

namespace {

constexpr int kOrders = 10'000;
int orderCount = kOrders;  // --orders
constexpr int kTickMs = 20;

std::string OrderNumber(int n) {
    char number[32];
    std::snprintf(number, sizeof number, "Z-%06d", n);
    return number;
}

// One article of a hundred-line job, and the orders of it, due on the days of a year in turn.
std::string RecordOfOrders() {
    static tarkelo::testing::TempDir folder;
    static const std::string path = [] {
        const std::string file = folder.File("Vyroba.sqlite");
        tarkelo::RecordStore store;
        if (!store.Open(file)) {
            std::fprintf(stderr, "orders_window_bench: %s\n", store.Error().c_str());
            std::exit(1);
        }
        QSqlQuery(store.Db()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        tarkelo::Article article;
        article.number = "K-100";
        article.name = "Kabel 100 mm";
        for (int line = 0; line < 100; ++line) article.jobText += "M1=a*\r\nM2=d*\r\n";
        article.parameters = {{"a", "12"}, {"delka", "100"}};
        const auto fail = [](const std::string& why) {
            std::fprintf(stderr, "orders_window_bench: %s\n", why.c_str());
            std::exit(1);
        };
        if (auto added = tarkelo::AddArticle(store.Db(), article); !added)
            fail(added.error());
        const auto all = tarkelo::InTransaction(store.Db(), [&]() -> tarkelo::Result<void> {
            for (int n = 1; n <= orderCount; ++n) {
                tarkelo::Order order;
                order.number = OrderNumber(n);
                order.article = "K-100";
                order.quantity = 100 + n % 900;
                char due[16];
                std::snprintf(due, sizeof due, "2027-%02d-%02d", 1 + n % 12, 1 + n % 28);
                order.due = due;
                if (auto put = tarkelo::InsertOrder(store.Db(), order); !put)
                    return put;
            }
            return {};
        });
        if (!all)
            fail(all.error());
        return file;
    }();
    return path;
}

void BM_OpenOrdersWindowAndLoad(benchmark::State& state) {
    const std::string record = RecordOfOrders();
    const std::string wanted = OrderNumber(orderCount / 2);
    double longestGapMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        double longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(kTickMs);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, double(now - lastTick) / 1e6);
            lastTick = now;
        });
        tick.start();
        bool loaded = false;
        {
            tarkelo::OrdersWindow window(record, {"spatna delka"});
            window.OnLoad = [&](const tarkelo::OrderToLoad& order) {
                loaded = order.order.number == wanted;
            };
            window.show();
            // Filled: every row there and nothing left on the worker or in slices to come.
            while (window.Busy() || window.OrdersTable()->rowCount() < orderCount)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            window.SelectOrder(wanted);
            window.LoadButton()->click();
            while (!loaded) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // One tick after the handing over: a gap that ends only then is counted too.
            const qint64 until = clock.nsecsElapsed() + 2 * kTickMs * 1'000'000LL;
            while (clock.nsecsElapsed() < until)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            window.hide();
        }
        longestGapMs = std::max(longestGapMs, longest);
    }
    state.counters["longest_gap_ms"] = longestGapMs;
    state.counters["tick_ms"] = kTickMs;
    state.counters["orders"] = orderCount;
}

void BM_ReadOrders(benchmark::State& state) {
    const std::string record = RecordOfOrders();
    std::size_t orders = 0;
    for (auto _ : state) orders = tarkelo::ReadOrdersOfRecord(record).orders.size();
    state.counters["orders"] = double(orders);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--orders" && i + 1 < argc) {
            orderCount = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("BM_OpenOrdersWindowAndLoad", BM_OpenOrdersWindowAndLoad)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ReadOrders", BM_ReadOrders)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
