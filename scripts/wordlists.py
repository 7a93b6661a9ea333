#!/usr/bin/env python3
"""The source-specific steps of the word lists, between the strilka-tools words commands:
lemmas of a hunspell dictionary, nouns told apart by the forms their affix flags make, WordNet's
nouns, a familiarity ranking, and the length and decency filter. Usage: wordlists.py STEP ARGS…"""
import re
import sys
from collections import Counter


def hunspell_lemmas(dic):
    with open(dic, encoding="utf-8") as f:
        next(f)  # the word count
        for line in f:
            word = line.rstrip("\n").split("/", 1)[0].split("\t", 1)[0].strip()
            if word:
                yield word, (line.rstrip("\n").split("/", 1)[1].split()[0] if "/" in line else "")


def suffix_rules(aff):
    """flag -> [(strip, add, condition regex)]; single-character flags."""
    rules = {}
    with open(aff, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[0] == "SFX":
                flag, strip, add, cond = parts[1], parts[2], parts[3], parts[4]
                strip = "" if strip == "0" else strip
                add = "" if add == "0" else add.split("/", 1)[0]
                rules.setdefault(flag, []).append((strip, add, re.compile("(" + cond + ")$")))
    return rules


# Endings that only a noun's forms have (instrumental singular and plural), and endings that mark an
# adjective or a pronoun.
NOUN_FORMS = {"UA": ("ою", "ею", "єю", "ом", "ем", "єм", "ям", "ами", "ями"),
              "RU": ("ом", "ем", "ём", "ой", "ей", "ью", "ами", "ями")}
PLURAL_INSTRUMENTAL = ("ами", "ями")
VERB_FORMS = ("ишь", "ешь", "ёшь", "иш", "еш", "єш")
NOT_NOUN_FORMS = ("ого", "его", "ому", "ему", "ими", "ыми")
NOT_NOUN_LEMMA = {"UA": ("ти", "тися", "тись", "ться", "ся", "сь", "ий", "ій", "ів", "їв", "ин", "ін"),
                  "RU": ("ть", "ться", "ти", "чь", "ся", "сь", "ый", "ов", "ев", "ин")}


def forms_of(lemma, flags, rules):
    forms = []
    for flag in flags:
        for strip, add, cond in rules.get(flag, ()):
            if cond.search(lemma) and lemma.endswith(strip):
                forms.append(lemma[: len(lemma) - len(strip)] + add)
    return forms


def tag_nouns(aff, dic, lang):
    rules = suffix_rules(aff)
    for lemma, flags in hunspell_lemmas(dic):
        if not lemma[:1].islower():
            continue
        forms = forms_of(lemma, flags, rules)
        if any(f.endswith(NOT_NOUN_FORMS) for f in forms):
            continue
        # A lemma that ends as verbs, adjectives or surnames do (кость, ночь, лев, магазин) is a noun
        # when it has the plural instrumental that only nouns have and no verb's forms.
        if lemma.endswith(NOT_NOUN_LEMMA[lang]):
            if lemma.endswith(("ти", "ся", "сь")):  # infinitives, reflexives, plural-only nouns
                continue
            if any(f.endswith(PLURAL_INSTRUMENTAL) for f in forms) and not any(f.endswith(VERB_FORMS) for f in forms):
                print(lemma + " /n")
        elif any(f.endswith(NOUN_FORMS[lang]) for f in forms):
            print(lemma + " /n")


def rank_corpus(aff, dic, within, dat, top, corpora):
    """Familiarity: how often the noun's forms occur in a body of everyday text, plus how many entries of
    the thesaurus name it. A form shared by several nouns counts for each."""
    nouns = set(read_list(within))
    rules = suffix_rules(aff)
    lemma_of = {}
    for lemma, flags in hunspell_lemmas(dic):
        plain = lemma.replace("'", "")
        if plain in nouns:
            for form in [lemma] + forms_of(lemma, flags, rules):
                lemma_of.setdefault(form.replace("'", "").lower(), set()).add(plain)
    counts = Counter()
    token = re.compile(r"[^\W\d_]+(?:['’][^\W\d_]+)*")
    for path in corpora:
        with open(path, encoding="utf-8", errors="replace") as f:
            for t in token.findall(f.read().lower()):
                for lemma in lemma_of.get(t.replace("'", "").replace("’", ""), ()):
                    counts[lemma] += 1
    with open(dat, encoding="utf-8", errors="replace") as f:
        next(f)
        for line in f:
            for part in line.rstrip("\n").split("|"):
                part = re.sub(r"\(.*?\)", "", part).strip().lower()
                if part in nouns:
                    counts[part] += 1
    for w, c in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))[:top]:
        print(w)


def wordnet_nouns(index):
    with open(index, encoding="utf-8") as f:
        for line in f:
            if line.startswith(" "):
                continue  # the licence header
            lemma = line.split(" ", 1)[0]
            if "_" not in lemma:
                print(lemma + " /n")


def wordnet_clippings(data):
    """Short clipped forms (lab, gym): words of at most four letters whose every noun sense is a synset
    led by a word that begins with them and is at least three times as long. Abbreviations, for a board.
    And the words WordNet writes with a capital in every sense: names and acronyms (ins, xiv, tours)."""
    senses, clipped, lower = Counter(), Counter(), Counter()
    with open(data, encoding="utf-8") as f:
        for line in f:
            if line.startswith(" "):
                continue  # the licence header
            parts = line.split()
            written = [parts[4 + 2 * i].split("(")[0] for i in range(int(parts[3], 16))]
            lemmas = [w.lower() for w in written]
            for i, w in enumerate(lemmas):
                senses[w] += 1
                lower[w] += written[i] == w
                if i > 0 and lemmas[0].startswith(w) and len(lemmas[0]) >= 3 * len(w):
                    clipped[w] += 1
    for w in sorted(senses):
        if (len(w) <= 4 and clipped[w] == senses[w]) or lower[w] == 0:
            print(w)


def without(path, excluded):
    drop = set(read_list(excluded))
    for w in read_list(path):
        if w not in drop:
            print(w)


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return [w for w in (l.rstrip("\n") for l in f) if w]


def blocked(word, block):
    w = word.lower()
    return w in block["word"] or any(r in w for r in block["root"])


def load_block(path):
    block = {"word": set(), "root": []}
    for line in read_list(path):
        if line.startswith("#"):
            continue
        kind, _, value = line.partition(" ")
        block[kind].append(value) if kind == "root" else block[kind].add(value)
    return block


VOWELS = set("аеєиіїоуюяёыэaeiouy")


def keep(path, lo, hi, block_path, within=None, no_apostrophe=False):
    block = load_block(block_path)
    allowed = set(read_list(within)) if within else None
    for w in read_list(path):
        if no_apostrophe and "'" in w:
            continue
        # Without a vowel it is an abbreviation or a unit (кг, мм, pt).
        if not (lo <= len(w) <= hi) or blocked(w, block) or not VOWELS & set(w.lower()):
            continue
        if allowed is not None and w not in allowed:
            continue
        print(w)


def rank_wordnet(cntlist, within, top):
    """Familiarity by the tagged-sense counts of the noun senses."""
    wanted = set(read_list(within))
    counts = Counter()
    with open(cntlist, encoding="utf-8") as f:
        for line in f:
            key, _, count = line.split()
            lemma, _, sense = key.partition("%")
            if sense.startswith("1:") and lemma in wanted:
                counts[lemma] += int(count)
    for w, c in counts.most_common(top):
        print(w)


def main():
    step, args = sys.argv[1], sys.argv[2:]
    if step == "lemmas":
        for lemma, _ in hunspell_lemmas(args[0]):
            print(lemma)
    elif step == "tag-nouns":
        tag_nouns(args[0], args[1], args[2])
    elif step == "wordnet-nouns":
        wordnet_nouns(args[0])
    elif step == "wordnet-clippings":
        wordnet_clippings(args[0])
    elif step == "without":
        without(args[0], args[1])
    elif step == "keep":
        keep(args[0], int(args[1]), int(args[2]), args[3], args[4] if len(args) > 4 and args[4] != "-" else None,
             len(args) > 5 and args[5] == "no-apostrophe")
    elif step == "rank-corpus":
        rank_corpus(args[0], args[1], args[2], args[3], int(args[4]), args[5:])
    elif step == "rank-wordnet":
        rank_wordnet(args[0], args[1], int(args[2]))
    else:
        sys.exit("unknown step " + step)


if __name__ == "__main__":
    main()
