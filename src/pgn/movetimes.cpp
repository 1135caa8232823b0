// Reading the time control and working out each move's time from the clocks.
#include "pgn/movetimes.h"

#include <cstdlib>

namespace {

// A whole number of seconds or moves, all of the text: "7200", "40".
bool ReadNumber(const std::string& text, double& value)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// One period: "40/7200", "5400+30", "40/5400+30", "3600".
bool ReadPeriod(const std::string& text, PgnTimeControl::Period& period)
{
    std::string rest = text;
    const size_t slash = rest.find('/');
    double moves = 0.0;
    if (slash != std::string::npos) {
        if (!ReadNumber(rest.substr(0, slash), moves) || moves < 1.0 || moves > 1000.0)
            return false;
        rest = rest.substr(slash + 1);
    }
    const size_t plus = rest.find('+');
    double increment = 0.0;
    if (plus != std::string::npos) {
        if (!ReadNumber(rest.substr(plus + 1), increment))
            return false;
        rest = rest.substr(0, plus);
    }
    double seconds = 0.0;
    if (!ReadNumber(rest, seconds))
        return false;
    period.moves = static_cast<int>(moves);
    period.seconds = seconds;
    period.increment = increment;
    return true;
}

}  // namespace

bool PgnTimeControl::Parse(const std::string& tag)
{
    periods.clear();
    size_t start = 0;
    while (start <= tag.size()) {
        const size_t colon = tag.find(':', start);
        Period period;
        if (!ReadPeriod(tag.substr(start, colon == std::string::npos ? std::string::npos : colon - start),
                        period)) {
            periods.clear();
            return false;
        }
        periods.push_back(period);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return !periods.empty();
}

double PgnTimeControl::AddedAfter(int move) const
{
    int periodEnd = 0;  // the last move of the period the move is played in
    for (size_t i = 0; i < periods.size(); ++i) {
        const Period& period = periods[i];
        const bool last = period.moves == 0 || i + 1 == periods.size();
        if (last && period.moves == 0)
            return period.increment;
        periodEnd += period.moves;
        if (move <= periodEnd || last) {
            // A period repeats when it is the last one with a move count ("40/7200" alone).
            const bool completes = period.moves > 0 && (move - (periodEnd - period.moves)) % period.moves == 0;
            const Period& next = i + 1 < periods.size() ? periods[i + 1] : period;
            return period.increment + (completes ? next.seconds : 0.0);
        }
    }
    return 0.0;
}

std::vector<PgnMoveTime> MoveTimes(const PgnGame& line)
{
    PgnTimeControl control;
    const bool controlled = control.Parse(line.Tag("TimeControl"));
    std::vector<PgnMoveTime> times(line.plies.size());
    // Per side: the clock after its last move, when known, and its moves so far.
    std::optional<double> clock[2];
    int moves[2] = {0, 0};
    if (controlled && !line.StartsFromSetUp())
        clock[0] = clock[1] = control.StartSeconds();
    for (size_t i = 0; i < line.plies.size(); ++i) {
        const PgnPly& ply = line.plies[i];
        const int side = line.WhitePlays(i) ? 0 : 1;
        ++moves[side];
        const double added = controlled ? control.AddedAfter(moves[side]) : 0.0;
        std::optional<double>& seconds = times[i].seconds;
        times[i].clockBefore = clock[side];
        if (ply.elapsed) {
            seconds = *ply.elapsed;
        } else if (ply.clock && clock[side]) {
            const double spent = *clock[side] + added - *ply.clock;
            // A negative time is a clock the file does not explain (a penalty, a wrong tag): unknown.
            if (spent >= 0.0)
                seconds = spent;
        }
        if (ply.clock)
            clock[side] = ply.clock;
        else if (seconds && clock[side])
            clock[side] = *clock[side] + added - *seconds;
        else
            clock[side].reset();
    }
    return times;
}

bool HasMoveTimes(const std::vector<PgnMoveTime>& times)
{
    for (const PgnMoveTime& time : times)
        if (time.seconds)
            return true;
    return false;
}
