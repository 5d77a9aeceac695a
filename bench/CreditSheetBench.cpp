// The credit sheet's once-a-second evaluation (pack prices, the custom
// price, the amount, the captions and the balance lines) over the largest
// catalogue the service may send: 20 packs and 10,000 custom display
// amounts, against the catalogue's own price calls for the same inputs
// (goal: within 2×, same run).
#include "VelloraProduct/Presenters/Account/CreditTopUpPresenter.h"

#include "SameRun.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vellora;

// A fixed instant in January 2027, before the catalogue's validUntil of 2030, so the inputs do not
// change with the day of the run.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

BillingCreditPacks largestCatalogue() {
    BillingCreditPacks catalogue;
    // The three numbers of a pack grow with i: pack_0 has 500, 450 and 500, pack_19 has 10,000,
    // 9,000 and 10,000.
    for (int i = 0; i < 20; ++i)
        catalogue.packs.push_back(
            {QStringLiteral("pack_%1").arg(i), 500 + 500 * i, 450 + 450 * i, QStringLiteral("usd"), 500 + 500 * i});
    // The empty vector gives displayAmounts a value to hold, which the loop below needs before it
    // can push through it.
    BillingCreditPacks::Custom custom{
        1, 10'000, 1, 1, QStringLiteral("usd"), std::vector<BillingCreditPacks::Custom::DisplayAmount>{}};
    // Ascending, so 10,000 comes last. The tenth is an integer division: 9 stays 9, 10 becomes 11
    // and 10,000 becomes 11,000.
    for (qint64 credits = 1; credits <= 10'000; ++credits) custom.displayAmounts->push_back({credits, credits + credits / 10});
    catalogue.custom = custom;
    BillingPriceDisplay display;
    display.mode = QStringLiteral("inclusive");
    display.available = true;
    display.currency = QStringLiteral("usd");
    display.taxIncluded = true;
    display.validUntil = QStringLiteral("2030-01-01T00:00:00Z");
    catalogue.display = display;
    return catalogue;
}

// The last display amount: the longest search.
const QString customText = QStringLiteral("10000");

// The baseline: one call per pack and one for 10,000, the same number that customText spells out
// for the sheet.
void priceCalls(const BillingCreditPacks& catalogue) {
    for (const auto& pack : catalogue.packs) benchmark::DoNotOptimize(catalogue.presentedAmount(pack, now));
    benchmark::DoNotOptimize(catalogue.presentedCustomAmount(10'000, now));
}

void sheetEvaluation(const BillingCreditPacks& catalogue) {
    const std::optional<BillingCreditCheckoutStatus> status;
    for (const auto& pack : catalogue.packs) benchmark::DoNotOptimize(credittopup::packPrice(catalogue, pack, now));
    benchmark::DoNotOptimize(credittopup::customPrice(catalogue, customText, now));
    const auto amount = credittopup::amount(&catalogue, credittopup::customSelection, customText);
    // One of the two texts is made per pass, depending on whether an amount came back; reading
    // custom needs the value that largestCatalogue() sets.
    benchmark::DoNotOptimize(amount ? credittopup::offerCaption(catalogue) : credittopup::instructionText(*catalogue.custom));
    benchmark::DoNotOptimize(credittopup::balanceLines(1250, status, amount));
}

void BM_CataloguePriceCalls(benchmark::State& state) {
    const BillingCreditPacks catalogue = largestCatalogue();
    for (auto _ : state) priceCalls(catalogue);
}
BENCHMARK(BM_CataloguePriceCalls);

void BM_SheetEvaluation(benchmark::State& state) {
    // Built before the loop, so that filling 10,000 entries is not timed.
    const BillingCreditPacks catalogue = largestCatalogue();
    for (auto _ : state) sheetEvaluation(catalogue);
}
BENCHMARK(BM_SheetEvaluation);

void BM_SheetEvaluationAgainstPriceCalls(benchmark::State& state) {
    const BillingCreditPacks catalogue = largestCatalogue();
    // Both lambdas read the same catalogue; the sheet's evaluation goes first, the baseline
    // second.
    bench::alternate(
        state, 20, [&] { sheetEvaluation(catalogue); }, [&] { priceCalls(catalogue); }, 2);
}
BENCHMARK(BM_SheetEvaluationAgainstPriceCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
