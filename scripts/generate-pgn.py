#!/usr/bin/env python3
"""Writes a PGN file of many games for the benchmarks and the game index's checks.

usage: generate-pgn.py GAMES OUT.pgn [--mixed] [--seed N]

Plain: GAMES legal games, each with the seven tags and 20 to 60 moves, taken in turn from a few
openings and played on with moves that keep them legal (the knights' walk). With --mixed the file also
holds what a real file holds between and inside games: games without tags, comments across lines with
a tag-like line in them, `%` escape lines, notes that are no game, games without a result, illegal
moves, null moves, variations and CRLF line ends; the number of games is then what pgn-extract finds,
which the checks compare with the program's own count.
"""
import argparse
import random

OPENINGS = [
    "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7",
    "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O",
    "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6",
    "c4 e5 Nc3 Nf6 g3 d5 cxd5 Nxd5 Bg2 Nb6",
    "d4 Nf6 c4 g6 Nc3 Bg7 e4 d6 Nf3 O-O",
]
# After each opening the knights walk out and back: legal from every opening above.
WALK = {
    0: "Nc3 Nb8 Nb1 Nc6",
    1: "Nf3 Nbd7 Ng1 Nb8",
    2: "Nf3 Nc6 Nd4 Nb8",
    3: "Nf3 Nc6 Ng1 Nb8",
    4: "Ng1 Nc6 Nf3 Nb8",
}
RESULTS = ["1-0", "0-1", "1/2-1/2", "*"]


def movetext(index, rng, with_variation=False):
    plies = OPENINGS[index % len(OPENINGS)].split()
    walks = rng.randint(2, 12)
    plies += WALK[index % len(OPENINGS)].split() * walks
    words = []
    for i, ply in enumerate(plies):
        if i % 2 == 0:
            words.append(f"{i // 2 + 1}.")
        words.append(ply)
        if with_variation and i == 3:
            words.append("(" + f"{i // 2 + 1}... a6" + ")")
    return words


def wrap(words, width=79):
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    if line:
        lines.append(line)
    return "\n".join(lines)


def tags(number, result):
    return (
        f'[Event "Generated {number}"]\n[Site "Quillmoor"]\n[Date "2024.01.{number % 28 + 1:02d}"]\n'
        f'[Round "{number}"]\n[White "White {number}"]\n[Black "Black {number}"]\n[Result "{result}"]\n'
    )


def plain_game(number, rng):
    result = RESULTS[number % len(RESULTS)]
    return tags(number, result) + "\n" + wrap(movetext(number, rng) + [result]) + "\n\n"


def mixed_game(number, rng):
    kind = rng.randrange(12)
    result = RESULTS[number % len(RESULTS)]
    words = movetext(number, rng, with_variation=kind == 5)
    if kind == 0:  # no tags
        return wrap(words + [result]) + "\n\n"
    if kind == 1:  # a comment across lines with a tag-like line inside
        words[3:3] = ["{a note", f'\n[White "Not a tag {number}"]', "still the note}"]
    if kind == 2:  # an escape line before the game
        return f"% escape line {number}\n" + plain_game(number, rng)
    if kind == 3:  # notes that hold no game, then a game
        return "These are notes, not a game.\n\n" + plain_game(number, rng)
    if kind == 4:  # no result, the next game's tags follow
        return tags(number, "*") + "\n" + wrap(words) + "\n\n"
    if kind == 6:  # an illegal move
        words.insert(6, "Ke4")
    if kind == 7:  # a null move in the main line
        words.insert(2, "--")
    if kind == 8:  # CRLF line ends
        return (tags(number, result) + "\n" + wrap(words + [result]) + "\n\n").replace("\n", "\r\n")
    if kind == 9:  # a line comment and a NAG
        words[2:2] = ["$1", "; a line comment\n"]
    return tags(number, result) + "\n" + wrap(words + [result]) + "\n\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("games", type=int)
    parser.add_argument("out")
    parser.add_argument("--mixed", action="store_true")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    make = mixed_game if args.mixed else plain_game
    with open(args.out, "w", newline="") as out:
        for number in range(1, args.games + 1):
            out.write(make(number, rng))


if __name__ == "__main__":
    main()
