#!/usr/bin/env python3
"""Builds app/lessons/songs.json, the lesson song catalogue.

Each tune is written once, in the key it is usually printed in, as note names
(scientific pitch, "C#4" / "Bb3").  A song picks a tune, the sections to play
(cycled until the song is long enough, then cut) and the key its first note
must land on; the tune is shifted so that it starts there.  Every note must
then fall on one of the seventeen keys C3..E4, or the build stops.

Run from anywhere:  python3 tools/songs/build_songs.py
Then check:         python3 tools/songs/check_songs.py
And listen:         python3 tools/songs/render_song.py SONG   (needs build/littlekeys)
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "..", "app", "lessons", "songs.json"))

# Keyboard: C3 (MIDI 48) .. E4 (MIDI 64).  Black keys are named after the white key below.
LOW, HIGH = 48, 64
KEY_NAME = {
    48: "C3", 49: "C3_1", 50: "D3", 51: "D3_1", 52: "E3", 53: "F3", 54: "F3_1",
    55: "G3", 56: "G3_1", 57: "A3", 58: "A3_1", 59: "B3", 60: "C4", 61: "C4_1",
    62: "D4", 63: "D4_1", 64: "E4",
}
NAME_KEY = {v: k for k, v in KEY_NAME.items()}

_STEP = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
_NOTE = re.compile(r"^([A-G])(#|b)?(-?\d)$")


def midi(name):
    m = _NOTE.match(name)
    if not m:
        raise ValueError("bad note name %r" % name)
    step, acc, octave = m.groups()
    n = 12 * (int(octave) + 1) + _STEP[step]
    return n + (1 if acc == "#" else -1 if acc == "b" else 0)


def notes(text):
    return [midi(t) for t in text.split()]


# ---------------------------------------------------------------------------
# Tunes.  Comments give the key as written; phrases are split where the words
# or the music breathe.
# ---------------------------------------------------------------------------
T = {}

# Beethoven, Symphony No. 9, finale theme (C major).
T["ode"] = {
    "a": notes("E4 E4 F4 G4 G4 F4 E4 D4 C4 C4 D4 E4 E4 D4 D4"),
    "b": notes("E4 E4 F4 G4 G4 F4 E4 D4 C4 C4 D4 E4 D4 C4 C4"),
}

# Grieg, Peer Gynt, Morning Mood: the flute's opening phrase (G major).
T["morning"] = {
    "a": notes("D5 B4 A4 G4 A4 B4 D5 B4 A4 G4 A4 B4 A4 B4 D5 B4 D5 E5 B4 E5 D5 B4 A4 G4"),
}

# We Three Kings, verse (E minor).
T["kings"] = {
    "a": notes("B4 A4 G4 E4 F#4 G4 F#4 E4 B4 A4 G4 E4 F#4 G4 F#4 E4"
               " G4 G4 A4 A4 B4 B4 D5 C5 B4 A4 B4 A4 G4 F#4 E4"),
}

# Mozart, Eine kleine Nachtmusik K.525, first violins, bars 1-10 (G major).
T["eine"] = {
    "a": notes("G5 D5 G5 D5 G5 D5 G5 B5 D6 C6 A5 C6 A5 C6 A5 F#5 A5 D5"
               " G5 G5 B5 A5 G5 G5 F#5 F#5 A5 C6 F#5 A5 G5 G5 B5 A5 G5"
               " G5 F#5 F#5 A5 C6 F#5 G5 G5 G5 F#5 E5 F#5 G5 G5 B5 A5 G5 A5"
               " B5 B5 D6 C6 B5 C6 D6"),
}

# Brahms, Wiegenlied Op. 49 No. 4 (C major), by its lines: "Guten Abend, gut' Nacht, mit
# Rosen bedacht" (a), "mit Näglein besteckt, schlupf unter die Deck" (b), "Morgen früh, wenn
# Gott will, wirst du wieder geweckt" (c, to the dominant) and the same again to the tonic (d).
T["brahms"] = {
    "a": notes("E4 E4 G4 E4 E4 G4 E4 G4 C5 B4 A4 A4 G4"),
    "b": notes("D4 E4 F4 D4 D4 E4 F4 D4 F4 B4 A4 G4 B4 C5"),
    "c": notes("C4 C4 C5 A4 F4 G4 E4 C4 F4 G4 A4 G4"),
    "d": notes("C4 C4 C5 A4 F4 G4 E4 C4 F4 E4 D4 C4"),
}

# Greensleeves (A minor): verse and refrain, 72 notes, as in the Mutopia Project's
# "Greensleaves" (Aaron Fontaine, Mutopia-2013/03/23-109, public domain),
# https://www.mutopiaproject.org/ (ftp/Traditional/Greensleaves/Greensleaves.ly).
# The refrain opens on G held then G again, and has F natural as that edition
# prints it; Mutopia's hymn-tune setting (Greensleeves, after cyberhymnal.org)
# agrees on the repeated G.
T["greensleeves"] = {
    "verse": notes("A4 C5 D5 E5 F5 E5 D5 B4 G4 A4 B4 C5 A4 A4 G#4 A4 B4 G#4 E4"
                   " A4 C5 D5 E5 F5 E5 D5 B4 G4 A4 B4 C5 B4 A4 G#4 F#4 G#4 A4 A4"),
    "refrain": notes("G5 G5 F5 E5 D5 B4 G4 A4 B4 C5 A4 A4 G#4 A4 B4 G#4 E4"
                     " G5 G5 F5 E5 D5 B4 G4 A4 B4 C5 B4 A4 G#4 F#4 G#4 A4 A4"),
}

# Long, Long Ago (T. H. Bayly, 1833) (C major): A A' B A'.
T["longago"] = {
    "a1": notes("C4 C4 D4 E4 E4 F4 G4 A4 F4 G4 E4 D4 E4 D4"),
    "a2": notes("C4 C4 D4 E4 E4 F4 G4 A4 F4 G4 E4 D4 D4 C4"),
    "b": notes("G4 G4 A4 G4 F4 E4 F4 F4 F4 G4 F4 E4 D4 E4"),
}

# Vivaldi, Spring (La primavera) RV 269, the opening ritornello (E major): its first phrase
# loud (m1) and its soft echo (m2, led in by B A), then its second phrase (m3), which Vivaldi
# also plays twice.  Each ends on the long B.
T["spring"] = {
    "m1": notes("E4 G#4 G#4 G#4 F#4 E4 B4"),
    "m2": notes("B4 A4 G#4 G#4 G#4 F#4 E4 B4"),
    "m3": notes("B4 A4 G#4 A4 B4 A4 G#4 F#4 D#4 B3"),
}

# Mozart, Piano Sonata K.331, Rondo alla Turca: A, B and A' (A minor).
T["turca"] = {
    # The B section's two phrases, each played twice in it (b = q q r r).
    "q": notes("E5 F5 G5 G5 A5 G5 F5 E5 D5"),
    "r": notes("C5 D5 E5 E5 F5 E5 D5 C5 B4"),
    "a": notes("B4 A4 G#4 A4 C5 D5 C5 B4 C5 E5 F5 E5 D#5 E5 B5 A5 G#5 A5 B5 A5 G#5 A5"
               " C6 A5 C6 B5 A5 G5 A5 B5 A5 G5 A5 B5 A5 G5 F#5 E5"),
    "b": notes("E5 F5 G5 G5 A5 G5 F5 E5 D5 E5 F5 G5 G5 A5 G5 F5 E5 D5"
               " C5 D5 E5 E5 F5 E5 D5 C5 B4 C5 D5 E5 E5 F5 E5 D5 C5 B4"),
    "c": notes("B4 A4 G#4 A4 C5 D5 C5 B4 C5 E5 F5 E5 D#5 E5 B5 A5 G#5 A5 B5 A5 G#5 A5"
               " C6 A5 B5 C6 B5 A5 G#5 A5 E5 F5 D5 C5 B4 A4"),
}

# Simple Gifts (Joseph Brackett, 1848) (F major): both strains as in the abc that
# Nigel Parsons transcribed from a printed songbook, Mudcat Cafe, thread 32543,
# https://mudcat.org/detail_pf.cfm?messages__Message_ID=3939106 (there in A flat);
# the first strain agrees with The Session, tune 8033, https://thesession.org/tunes/8033.
# The lesson ends by singing "turning, we come round right" once more (the last six
# notes of the second strain) to reach its 91 notes.
T["gifts"] = {
    "a": notes("C4 C4 F4 F4 G4 A4 F4 A4 Bb4 C5 C5 Bb4 A4 G4 F4 G4 G4 G4 F4 G4 A4 G4 E4 C4"
               " C4 F4 E4 F4 G4 A4 G4 A4 Bb4 C5 C5 Bb4 A4 G4 F4 G4 G4 A4 A4 G4 F4 F4 F4 F4"),
    "b": notes("C5 A4 G4 A4 Bb4 A4 G4 F4 G4 A4 A4 Bb4 C5 Bb4 A4 G4 G4 A4 G4 C4"
               " F4 F4 G4 A4 A4 Bb4 C5 Bb4 A4 G4 G4 A4 A4 G4 F4 F4 F4"),
    "turning": notes("A4 A4 G4 F4 F4 F4"),
}

# Dvorak, Humoresque Op. 101 No. 7: first strain and its second ending (G flat major,
# written here as F sharp).
T["humoresque"] = {
    # The strain by its phrases: "a" is u v w u v z, "b" is u v w u v and its second ending.
    "u": notes("F#4 G#4 F#4 G#4 A#4 C#5 D#5 C#5"),
    "v": notes("F#5 E#5 G#5 F#5 E#5 G#5 F#5 D#5"),
    "w": notes("C#5 C#5 D#5 C#5 F#5 D#5 C#5 A#4 G#4"),
    "z": notes("C#5 C#5 F#5 F#4 G#4 C#5 F#4"),
    "a": notes("F#4 G#4 F#4 G#4 A#4 C#5 D#5 C#5 F#5 E#5 G#5 F#5 E#5 G#5 F#5 D#5"
               " C#5 C#5 D#5 C#5 F#5 D#5 C#5 A#4 G#4"
               " F#4 G#4 F#4 G#4 A#4 C#5 D#5 C#5 F#5 E#5 G#5 F#5 E#5 G#5 F#5 D#5"
               " C#5 C#5 F#5 F#4 G#4 C#5 F#4"),
    "b": notes("F#4 G#4 F#4 G#4 A#4 C#5 D#5 C#5 F#5 E#5 G#5 F#5 E#5 G#5 F#5 D#5"
               " C#5 C#5 D#5 C#5 F#5 D#5 C#5 A#4 G#4"
               " F#4 G#4 F#4 G#4 A#4 C#5 D#5 C#5 F#5 E#5 G#5 F#5 E#5 G#5 F#5 D#5"
               " C#5 C#5 A5 C#5 B#4 A5 G#5 D#5 F#5"),
}

# Dvorak, Symphony No. 9 "From the New World", Largo: the cor anglais theme,
# bars 7-14 (written here in C; Dvorak has D flat).
T["largo"] = {
    "a": notes("E4 G4 G4 E4 D4 C4 D4 E4 G4 E4 D4 E4 G4 G4 E4 D4 C4 D4 E4 D4 C4 C4"),
}

# Red River Valley (C major), by its lines: "From this valley they say you are going", "we
# will miss your bright eyes and sweet smile" (to the dominant), "for they say you are taking
# the sunshine" and "that has brightened our pathway a while" (to the tonic).  "Bright eyes and
# sweet smile" steps down G F E D, as in the score of
# https://en.wikipedia.org/wiki/Red_River_Valley_(song).
T["redriver"] = {
    "l1": notes("G3 C4 E4 E4 E4 D4 E4 D4 C4"),
    "l2": notes("G3 C4 E4 C4 E4 G4 F4 E4 D4"),
    "l3": notes("G4 F4 E4 E4 D4 E4 G4 F4 E4 D4"),
    "l4": notes("G3 A3 B3 C4 D4 E4 D4 C4"),
}

# Wagner, Lohengrin, Bridal Chorus (C major).
T["bridal"] = {
    "a": notes("G3 C4 C4 C4 G3 D4 B3 C4 G3 C4 F4 F4 E4 D4 C4 B3 C4 D4"
               " G3 C4 C4 C4 G3 D4 B3 C4 G3 C4 E4 G4 E4 C4 A3 D4 E4 C4"),
}

# Mozart, Symphony No. 40 K.550, first movement theme (G minor).
T["moz40"] = {
    "a": notes("Eb5 D5 D5 Eb5 D5 D5 Eb5 D5 D5 Bb5 Bb5 A5 G5 G5 F5 Eb5 Eb5 D5 C5 C5"),
    "b": notes("D5 C5 C5 D5 C5 C5 D5 C5 C5 A5 A5 G5 F#5 F#5 Eb5 D5 D5 C5 Bb4 Bb4"),
}

# Korobeiniki (Russian folk song) (A minor): "a" to a verse's first couplet, "b" to its second.
T["korobeiniki"] = {
    "a": notes("E5 B4 C5 D5 C5 B4 A4 A4 C5 E5 D5 C5 B4 B4 C5 D5 E5 C5 A4 A4"),
    "b": notes("D5 F5 A5 G5 F5 E5 C5 E5 D5 C5 B4 B4 C5 D5 E5 C5 A4 A4"),
    # The line both halves close with.
    "close": notes("B4 B4 C5 D5 E5 C5 A4 A4"),
}

# Joy to the World (Antioch, Lowell Mason after Handel) (D major).
T["joy"] = {
    "a": notes("D5 C#5 B4 A4 G4 F#4 E4 D4 A4 B4 B4 C#5 C#5 D5"
               " D5 D5 C#5 B4 A4 A4 G4 F#4 D5 D5 C#5 B4 A4 A4 G4 F#4"
               " F#4 F#4 F#4 F#4 F#4 G4 A4 G4 F#4 E4 E4 E4 E4 F#4 G4"
               " F#4 E4 D4 D5 B4 A4 G4 F#4 G4 F#4 E4 D4"),
    # Its second line, "Let earth receive her King", which climbs to the high tonic.
    "king": notes("A4 B4 B4 C#5 C#5 D5"),
}

# Jingle Bells (J. L. Pierpont, 1857), the refrain (C major), by its lines: "Jingle bells,
# jingle bells, jingle all the way", "Oh what fun it is to ride in a one-horse open sleigh,
# hey!" (to the dominant), the first line again, and "... open sleigh" to the tonic.
T["jingle"] = {
    "bells": notes("E4 E4 E4 E4 E4 E4 E4 G4 C4 D4 E4"),
    "hey": notes("F4 F4 F4 F4 F4 E4 E4 E4 E4 E4 D4 D4 E4 D4 G4"),
    "sleigh": notes("F4 F4 F4 F4 F4 E4 E4 E4 E4 G4 G4 F4 D4 C4"),
}

# Beethoven, Für Elise WoO 59, bars 1-8, the theme (A minor): "a" with its first ending,
# which leads back to the theme's E, and "b" with its second ending, on the tonic.
T["elise"] = {
    "a": notes("E5 D#5 E5 D#5 E5 B4 D5 C5 A4 C4 E4 A4 B4 E4 G#4 B4 C5 E4"),
    "b": notes("E5 D#5 E5 D#5 E5 B4 D5 C5 A4 C4 E4 A4 B4 E4 C5 B4 A4"),
}

# Oh My Darling, Clementine (C major; verse and refrain share the tune), by its two halves:
# "In a cavern, in a canyon, excavating for a mine" (to the dominant) and "dwelt a miner,
# forty-niner, and his daughter Clementine" (to the tonic).
T["clementine"] = {
    "p1": notes("C4 C4 C4 G3 E4 E4 E4 C4 C4 E4 G4 G4 F4 E4 D4"),
    "p2": notes("D4 E4 F4 F4 E4 D4 E4 C4 C4 E4 D4 G3 B3 D4 C4"),
}

# Santa Lucia (Teodoro Cottrau, 1849) (C major): the verse, "Sul mare luccica
# l'astro d'argento, placida e l'onda, prospero il vento", as in John Chambers' abc
# collection, https://trillian.mit.edu/~jc/music/abc/Italy/SantaLucia.abc.  The verse
# is sung twice; the lesson then starts it a third time and is cut to its 59 notes.
T["lucia"] = {
    "a": notes("G4 G4 C5 C5 B4 B4 F4 F4 A4 A4 G4 G4 E4 A4 G4 G4 F#4 F4 F4 E4 D4 A4 G4"),
}

# Sakura Sakura (Japanese folk song) (A, in-scale).
T["sakura"] = {
    "a": notes("A4 A4 B4 A4 A4 B4 A4 B4 C5 B4 A4 B4 A4 F4 E4 C4 E4 F4 E4 E4 C4 B3"
               " A4 B4 C5 B4 A4 B4 A4 F4 E4 C4 E4 F4 E4 E4 C4 B3"
               " A4 A4 B4 A4 A4 B4 E4 F4 B4 A4 F4 E4"),
}

# London Bridge Is Falling Down (C major), by its lines: "London Bridge is falling down",
# "falling down" twice, the first line again, and "my fair lady".
T["london"] = {
    "bridge": notes("G4 A4 G4 F4 E4 F4 G4"),
    "falling": notes("D4 E4 F4"),
    "down": notes("E4 F4 G4"),
    "lady": notes("D4 G4 E4 C4"),
}

# Skye Boat Song (G major) as in Kerr's Merry Melodies vol. 3 no. 410 (c. 1880s),
# abc on The Traditional Tune Archive, https://tunearch.org/wiki/Annotation:Skye_Boat_Song_(The):
# the verse ("Loud the winds howl", its two halves alike) and the chorus ("Speed,
# bonnie boat").  Opened on the chorus at C4 the tune would climb above E4; opened
# on the verse (in A flat) its highest note is D sharp 4.  Verse, chorus, and the
# chorus again up to "Carry the lad", 79 notes.
T["skye"] = {
    "v": notes("B4 G4 B4 B4 A4 E4 A4 A4 G4 E4 G4 G4 G4 E4"),
    "c1": notes("D4 E4 D4 G4 G4 A4 B4 A4 D5 B4 A4 B4 E4 E4 D4"),
    "c2": notes("D4 E4 D4 G4 G4 G4 A4 B4 A4 D5 B4 A4 B4 E4 E4 D4"),
}

# Down in the Valley (American folk song) (D major): "Down in the valley, the valley so low,
# hang your head over, hear the wind blow", whose tune the verse's second half sings again.
T["valley"] = {
    "a": notes("A3 D4 F#4 A4 F#4 E4 F#4 E4 D4 E4 A3 C#4 E4 G4 F#4 E4 E4 D4 C#4 D4"),
    # The half again up to "hang your head over", and "hear the wind blow" a note to a word.
    "again": notes("A3 D4 F#4 A4 F#4 E4 F#4 E4 D4 E4 A3 C#4 E4 G4 F#4"),
    "blow": notes("E4 D4 C#4 D4"),
}

# Mo Li Hua, Jasmine Flower (Chinese folk song of Jiangsu) (C, pentatonic), its first four
# lines: "Hao yi duo mei li de mo li hua" twice, "fen fang mei li man zhi ya" and "you xiang
# you bai ren ren kua", which comes to rest on C.
T["jasmine"] = {
    "p1": notes("E4 E4 G4 A4 C5 C5 A4 G4 G4 A4 G4"),
    "p2": notes("E4 E4 G4 A4 C5 C5 A4 G4 G4 A4 G4"),
    "p3": notes("G4 G4 G4 E4 G4 A4 A4 G4"),
    "p4": notes("E4 D4 E4 G4 E4 D4 C4 C4 D4 C4"),
}

# Oh! Susanna (Stephen Foster, 1848) (C major).
T["susanna"] = {
    "a": notes("C4 D4 E4 G4 G4 A4 G4 E4 C4 D4 E4 E4 D4 C4 D4"
               " C4 D4 E4 G4 G4 A4 G4 E4 C4 D4 E4 E4 D4 D4 C4"),
    "b": notes("F4 F4 A4 A4 A4 G4 G4 E4 C4 D4 C4 D4 E4 G4 G4 A4 G4 E4 C4 D4 E4 E4 D4 D4 C4"),
}

# Joplin, The Entertainer (1902), A strain, melody without the octave doubling (C major),
# checked against the Mutopia Project's edition (Chris Sawer, Mutopia-2008/12/21-263,
# from the 1902 original), ftp/JoplinS/entertainer/entertainer.ly at
# https://www.mutopiaproject.org/: each close of the strain is E C D E B D C.
T["entertainer"] = {
    "lead": notes("C#4"),
    "p": notes("D4 D#4"),
    "s1": notes("E4 C5 E4 C5 E4 C5 C5 D5 D#5 E5 C5 D5 E5 B4 D5 C5"),
    "s2": notes("E4 C5 E4 C5 E4 C5 A4 G4 F#4 A4 C5 E5 D5 C5 A4 D5"),
    "s3": notes("E4 C5 E4 C5 E4 C5 C5 D5 D#5 E5 C5 D5 E5 B4 D5 C5"
                " C5 D5 E5 C5 D5 E5 C5 D5 C5 E5 C5 D5 E5 C5 D5 C5 E5 C5 D5 E5 B4 D5 C5"),
}

# Grieg, Peer Gynt, In the Hall of the Mountain King (B minor).
T["hall"] = {
    "a": notes("B3 C#4 D4 E4 F#4 D4 F#4 F4 C#4 F4 E4 C4 E4"
               " B3 C#4 D4 E4 F#4 D4 F#4 B4 A4 F#4 D4 F#4 A4"),
}

# This Old Man (C major).
T["oldman"] = {
    "a": notes("G4 E4 G4 G4 E4 G4 A4 G4 F4 E4 D4 E4 F4 E4 F4 G4 C4 C4 C4 C4 C4 D4 E4 F4 G4"
               " G4 D4 D4 F4 E4 D4 C4"),
}

# Minuet in G, BWV Anh. 114 (Petzold, from the Notebook for Anna Magdalena Bach):
# the first strain, bars 1-8 and 9-16 (G major).
T["minuet"] = {
    "a": notes("D5 G4 A4 B4 C5 D5 G4 G4 E5 C5 D5 E5 F#5 G5 G4 G4"
               " C5 D5 C5 B4 A4 B4 C5 B4 A4 G4 F#4 G4 A4 B4 G4 A4"),
    "b": notes("D5 G4 A4 B4 C5 D5 G4 G4 E5 C5 D5 E5 F#5 G5 G4 G4"
               " C5 D5 C5 B4 A4 B4 C5 B4 A4 G4 A4 B4 A4 G4 F#4 G4"),
}

# Pachelbel, Canon in D: the first two violin lines (D major).
T["canon"] = {
    "a": notes("F#5 E5 D5 C#5 B4 A4 B4 C#5"),
    "b": notes("D5 C#5 B4 A4 G4 F#4 G4 E4"),
}

# Leontovych, Shchedryk (1916), soprano line (G minor).  "run" keeps only the top
# seven notes of the scale run: the whole run starts below C3 once the song is moved
# to start on F sharp 3.
T["shchedryk"] = {
    "ost": notes("Bb4 A4 Bb4 G4"),
    "dcd": notes("D5 C5 D5 Bb4"),
    "mid": notes("G5 G5 G5 F5 Eb5 D5 D5 D5 C5 Bb4 C5 C5 C5 D5 C5 G4 G4 G4 G4"),
    "run": notes("G4 A4 Bb4 C5 D5 C5 Bb4"),
}

# ---- children's songs, nursery rhymes, folk songs and carols ----

T["twinkle"] = {"a": [NAME_KEY[n] for n in (
    "C3 C3 G3 G3 A3 A3 G3 F3 F3 E3 E3 D3 D3 C3 G3 G3 F3 F3 E3 E3 D3 G3 G3 F3 F3 E3 E3 D3"
    " C3 C3 G3 G3 A3 A3 G3 F3 F3 E3 E3 D3 D3 C3").split()]}
T["row"] = {"a": [NAME_KEY[n] for n in (
    "C3 C3 C3 D3 E3 E3 D3 E3 F3 G3 C4 C4 C4 G3 G3 G3 E3 E3 E3 C3 C3 C3 G3 F3 E3 D3 C3").split()]}

# The Itsy Bitsy Spider (C major).
T["itsy"] = {
    "a": notes("G3 C4 C4 C4 D4 E4 E4 E4 D4 C4 D4 E4 C4 E4 E4 F4 G4 G4 F4 E4 F4 G4 E4"
               " C4 C4 D4 E4 E4 D4 C4 D4 E4 C4 G3 G3 C4 C4 C4 D4 E4 E4 E4 D4 C4 D4 E4 C4"),
}

# Good King Wenceslas (Piae Cantiones) (G major).
T["wenceslas"] = {
    "a": notes("G4 G4 G4 A4 G4 G4 D4 E4 D4 E4 F#4 G4 G4 G4 G4 G4 A4 G4 G4 D4 E4 D4 E4 F#4 G4 G4"
               " D5 C5 B4 A4 B4 A4 G4 E4 D4 E4 F#4 G4 G4 D4 D4 E4 F#4 G4 G4 A4 D5 C5 B4 A4 G4 C5 G4"),
}

# Skip to My Lou (C major).
T["skip"] = {
    "a": notes("E4 E4 C4 C4 E4 E4 G4 D4 D4 B3 B3 D4 D4 F4 E4 E4 C4 C4 E4 E4 G4 G4 D4 E4 F4 D4 C4 C4"),
}

# Song of the Wind (German folk song "Fuchs, du hast die Gans gestohlen", words Ernst
# Anschuetz 1824) (C major), as in the abc of the violin school at http://penzeng.de/Geige/
# ("Abc-Notation Teil 1") and the score of https://de.wikipedia.org/wiki/Fuchs,_du_hast_die_Gans_gestohlen:
# four Gs, the two "gib sie wieder her", four Es in each "Jaeger holen", the first
# ending rising C E G.  By its halves: "Fuchs, du hast die Gans gestohlen, gib sie wieder
# her" (to the dominant), "sonst wird dich der Jaeger holen mit dem Schiessgewehr" with the
# first ending and with the second, on the tonic.
T["wind"] = {
    "fuchs": notes("C4 D4 E4 F4 G4 G4 G4 G4 A4 F4 C5 A4 G4 A4 F4 C5 A4 G4"),
    "jaeger1": notes("G4 F4 F4 F4 F4 E4 E4 E4 E4 D4 E4 D4 C4 E4 G4"),
    "jaeger2": notes("G4 F4 F4 F4 F4 E4 E4 E4 E4 D4 E4 D4 C4"),
}

# Camptown Races (Stephen Foster, "Gwine to Run All Night", 1850) (D major): the verse
# and the whole refrain, "Gwine to run all night ... somebody bet on de bay", as in the
# Camptown Races example of Steve Mansfield's abc tutorial, "How to interpret abc music
# notation", http://www.lesession.co.uk/abc/abc_notation.htm; words as in the 1850
# F. D. Benteen print (Mudcat Cafe thread 55931, https://mudcat.org/detail_pf.cfm?messages__Message_ID=871831).
# Verse, refrain, verse, and the refrain's first line to close (75 notes).
T["camptown"] = {
    "v": notes("A4 A4 F#4 A4 B4 A4 F#4 F#4 E4 F#4 E4 A4 A4 F#4 A4 B4 A4 F#4 E4 F#4 E4 D4"),
    "r": notes("D4 D4 F#4 A4 D5 B4 B4 D5 B4 A4"
               " F#4 A4 A4 F#4 F#4 A4 A4 B4 A4 F#4 E4 F#4 G4 F#4 E4 D4"),
}

# Alle meine Entchen (German children's song) (C major), by its lines: "Alle meine Entchen",
# "schwimmen auf dem See" twice, "Köpfchen in das Wasser", "Schwänzchen in die Höh'".
T["entchen"] = {
    "alle": notes("C4 D4 E4 F4 G4 G4"),
    "see": notes("A4 A4 A4 A4 G4"),
    "kopf": notes("F4 F4 F4 F4 E4 E4"),
    "hoeh": notes("D4 D4 D4 D4 C4"),
}

# Three Blind Mice (C major).
T["mice"] = {
    "a": notes("E4 D4 C4 E4 D4 C4 G4 F4 F4 E4 G4 F4 F4 E4"
               " G4 C5 C5 B4 A4 B4 C5 G4 G4 G4 C5 C5 C5 B4 A4 B4 C5 G4 G4"
               " G4 C5 C5 C5 B4 A4 B4 C5 G4 G4 G4 F4 E4 D4 C4"),
}

# Happy Birthday to You (Mildred and Patty Hill) (C major).
T["birthday"] = {
    "a": notes("G3 G3 A3 G3 C4 B3 G3 G3 A3 G3 D4 C4 G3 G3 G4 E4 C4 B3 A3 F4 F4 E4 C4 D4 C4"),
}

# Mary Had a Little Lamb (C major).
T["mary"] = {
    "a": notes("E4 D4 C4 D4 E4 E4 E4 D4 D4 D4 E4 G4 G4 E4 D4 C4 D4 E4 E4 E4 E4 D4 D4 E4 D4 C4"),
}

# She'll Be Coming Round the Mountain (G major), the tune first printed in Carl
# Sandburg's The American Songbag (1927), https://archive.org/details/americansongbag029895mbp:
# five lines, 49 notes, as two independent transcriptions of it have them (they
# differ only in the second note of line four, G here; both sing "she'll be" D C at
# the start of line three).  The lesson starts the song again and is cut at 52.  In
# "when she comes" the tune dips to B2, below the keyboard; C3, a step above it,
# keeps the dip.
T["mountain"] = {
    "a": notes("D3 E3 G3 G3 G3 G3 E3 D3 C3 D3 G3"
               " G3 A3 B3 B3 B3 B3 D4 B3 A3 G3 A3"
               " D4 C4 B3 B3 B3 B3 A3 G3"
               " G3 G3 E3 E3 E3 E3 A3 G3"
               " F#3 E3 D3 D3 D3 D3 B3 A3 E3 F#3 G3"),
}

# Yankee Doodle, verse (G major).
T["yankee"] = {
    "a": notes("G4 G4 A4 B4 G4 B4 A4 D4 G4 G4 A4 B4 G4 F#4 G4 G4 A4 B4 C5 B4 A4 G4 F#4 D4 E4 F#4 G4 G4"),
}

# Michael, Row the Boat Ashore (C major), the tune of the folk revival (Tony Saletan,
# 1954, after Slave Songs of the United States, 1867; see
# https://en.wikipedia.org/wiki/Michael,_Row_the_Boat_Ashore): 23 notes, sung twice.
T["michael"] = {
    "a": notes("C4 E4 G4 E4 G4 A4 G4 E4 G4 A4 G4 E4 G4 G4 E4 F4 E4 D4 C4 D4 E4 D4 C4"),
}

# Amazing Grace (New Britain) (F major), as hymnals print it after E. O. Excell's
# setting (Make His Praise Glorious, 1900), https://hymnary.org/tune/new_britain (its
# incipit 51313 21655 13132); the third line, "I once was lost", is Excell's, not the
# shape-note books'.  The stanza has 32 notes; the lesson adds the first note of the
# next stanza ("'Twas") to make 33.
T["grace"] = {
    "a": notes("C4 F4 A4 F4 A4 G4 F4 D4 C4 C4 F4 A4 F4 A4 G4 C5"
               " A4 C5 A4 F4 A4 G4 F4 D4 C4 C4 F4 A4 F4 A4 G4 F4"),
}

# The First Noel (C major): verse lines 1-2 (repeated for lines 3-4) and the refrain.
T["noel"] = {
    "l1": notes("E4 D4 C4 D4 E4 F4 G4 A4 B4 C5 B4 A4 G4"),
    "l2": notes("A4 B4 C5 B4 A4 G4 A4 B4 C5 G4 F4 E4"),
    "r": notes("E4 D4 C4 D4 E4 F4 G4 C5 B4 A4 A4 G4 C5 B4 A4 G4 A4 B4 C5 G4 F4 E4"),
}

# Frère Jacques (C major).
T["frere"] = {
    "a": notes("C4 D4 E4 C4 C4 D4 E4 C4 E4 F4 G4 E4 F4 G4 G4 A4 G4 F4 E4 C4 G4 A4 G4 F4 E4 C4"
               " C4 G3 C4 C4 G3 C4"),
}

# We Wish You a Merry Christmas, verse (C major).
T["wewish"] = {
    "a": notes("G3 C4 C4 D4 C4 B3 A3 A3 A3 D4 D4 E4 D4 C4 B3 G3 G3 E4 E4 F4 E4 D4 C4 A3"
               " G3 G3 A3 D4 B3 C4"),
}

# Lightly Row ("Hanschen klein") (C major).
T["lightly"] = {
    "a": notes("G4 E4 E4 F4 D4 D4 C4 D4 E4 F4 G4 G4 G4 G4 E4 E4 F4 D4 D4 C4 E4 G4 G4 C4"
               " D4 D4 D4 D4 D4 E4 F4 E4 E4 E4 E4 E4 F4 G4 G4 E4 E4 F4 D4 D4 C4 E4 G4 G4 C4"),
}

# Pop Goes the Weasel (C major): the song as sung is the first strain only, here as in
# Cole's 1000 Fiddle Tunes (Ryan's Mammoth Collection, 1883), "Pop Goes the Weasel",
# abc by John B. Walsh in music21's corpus,
# https://github.com/cuthbertLab/music21/blob/master/music21/corpus/ryansMammoth/PopGoesTheWeasel.abc
# (there in G).  Sung twice, then its first two lines again (68 notes, ending on the tonic).
T["weasel"] = {
    "a": notes("C4 C4 D4 D4 E4 G4 E4 C4 C4 C4 D4 F4 E4 C4 C4 C4 D4 D4 E4 G4 E4 C4 A4 D4 F4 E4 C4"),
}

# Hush, Little Baby (D major).
T["hush"] = {
    "a": notes("A3 D4 F#4 F#4 F#4 E4 F#4 A4 E4 E4 E4 E4 E4 E4 D4 E4 F#4 D4"),
}

# Old MacDonald Had a Farm (C major), by its phrases: "Old MacDonald had a farm, E-I-E-I-O",
# "And on his farm he had a cow, E-I-E-I-O", "With a moo moo here and a moo moo there",
# "Here a moo, there a moo, everywhere a moo moo", and the first line again to close.
T["macdonald"] = {
    "farm": notes("C4 C4 C4 G3 A3 A3 G3 E4 E4 D4 D4 C4"),
    "on": notes("G3 C4 C4 C4 G3 A3 A3 G3 E4 E4 D4 D4 C4"),
    "with": notes("G3 G3 C4 C4 C4 G3 G3 C4 C4 C4"),
    "here": notes("C4 C4 C4 C4 C4 C4 C4 C4 C4 C4 C4 C4"),
}

# When the Saints Go Marching In (C major).
T["saints"] = {
    "a": notes("C4 E4 F4 G4 C4 E4 F4 G4 C4 E4 F4 G4 E4 C4 E4 D4"
               " E4 E4 D4 C4 C4 E4 G4 G4 F4 E4 F4 G4 E4 C4 D4 C4"),
}

# Arirang (Korean folk song, Gyeonggi Arirang) (G major, pentatonic): the refrain
# "Arirang, arirang, arariyo", as in John Chambers' abc collection,
# https://trillian.mit.edu/~jc/music/abc/Korea/Arirang_G.abc (32 notes), and its first
# line again, which ends on the tonic, to make 45.
T["arirang"] = {
    "a": notes("D4 E4 D4 E4 G4 A4 G4 A4 B4 A4 B4 A4 G4 E4 D4 E4 D4 E4 G4 A4 G4 A4 B4 A4"
               " G4 E4 D4 E4 G4 A4 G4 G4"),
    "line1": notes("D4 E4 D4 E4 G4 A4 G4 A4 B4 A4 B4 A4 G4"),
}

# The Farmer in the Dell (C major).
T["farmer"] = {
    "a": notes("G3 C4 C4 C4 C4 C4 D4 E4 E4 E4 E4 E4 G4 G4 A4 G4 E4 C4 D4 E4 E4 D4 D4 C4"),
}

# Au clair de la lune (C major).
T["auclair"] = {
    "a": notes("C4 C4 C4 D4 E4 D4 C4 E4 D4 D4 C4 C4 C4 C4 D4 E4 D4 C4 E4 D4 D4 C4"
               " D4 D4 D4 D4 A3 A3 D4 C4 B3 A3 G3 C4 C4 C4 D4 E4 D4 C4 E4 D4 D4 C4"),
}

# Hot Cross Buns (C major).
T["buns"] = {
    "a": notes("E4 D4 C4 E4 D4 C4 C4 C4 C4 C4 D4 D4 D4 D4 E4 D4 C4"),
}

# O Come, Little Children ("Ihr Kinderlein, kommet", J. A. P. Schulz, 1794) (F major), as
# in the score of https://de.wikipedia.org/wiki/Ihr_Kinderlein,_kommet: four lines of 11
# notes, each with its pickup; the last line, "der Vater im Himmel fuer Freude uns
# macht", is sung once more without its pickup to reach 54.  "Himmel" goes up to F4
# there, a semitone above the keyboard: D4, the upper neighbour of the Cs around it,
# keeps the rise.
T["kinderlein"] = {
    "a": notes("C5 C5 A4 C5 C5 A4 C5 Bb4 G4 Bb4 A4"
               " C5 C5 A4 C5 C5 A4 C5 Bb4 G4 Bb4 A4"
               " A4 G4 G4 G4 Bb4 Bb4 Bb4 A4 A4 A4 D5"
               " D5 C5 C5 C5 D5 C5 A4 Bb4 G4 E4 F4"),
    "last": notes("C5 C5 C5 D5 C5 A4 Bb4 G4 E4 F4"),
}

# Go Tell Aunt Rhody (C major), a note to a syllable, by its lines: "Go tell Aunt Rhody"
# three times (to the tonic, the dominant, the third) and "the old gray goose is dead".
T["rhody"] = {
    "l1": notes("E4 E4 D4 C4 C4"),
    "l2": notes("D4 D4 F4 E4 D4"),
    "l3": notes("C4 G4 G4 F4 E4"),
    "l4": notes("E4 D4 C4 D4 E4 C4"),
}

# La Cucaracha (Mexican folk song) (C major).
T["cucaracha"] = {
    "a": notes("G3 G3 G3 C4 E4 G3 G3 G3 C4 E4 C4 C4 B3 B3 A3 A3 G3"
               " G3 G3 G3 B3 D4 G3 G3 G3 B3 D4 G4 A4 G4 F4 E4 D4 C4"),
}


# The phrases of each section that has more than one, by their lengths in notes, as the words
# or the music breathe: a line of a children's song, a half of a hymn's couplet, a motif of a
# piece.  A section not named here is one phrase.  Lengths that stop short of the section's
# end leave its rest running on into the next section, with no phrase end between.  The
# lesson bursts softly at the end of each phrase.
LINES = {
    "greensleeves": {"verse": [19, 19], "refrain": [17, 17]},
    "kings": {"a": [8, 8, 9, 6]},
    "eine": {"a": [9, 9, 42]},
    "susanna": {"a": [15, 15], "b": [10, 15]},
    "gifts": {"a": [24, 24], "b": [20, 17]},
    "largo": {"a": [11, 11]},
    "bridal": {"a": [18, 18]},
    "joy": {"a": [8, 6, 8, 8, 27]},
    "minuet": {"a": [16, 16], "b": [16, 16]},
    "itsy": {"a": [13, 10, 10, 14]},
    "skip": {"a": [7, 7, 7, 7]},
    "wind": {"fuchs": [8, 10]},
    "twinkle": {"a": [7, 7, 7, 7, 7, 7]},
    "michael": {"a": [11, 12]},
    "birthday": {"a": [6, 6, 7, 6]},
    "mary": {"a": [7, 6, 7, 6]},
    "mountain": {"a": [11, 11, 8, 8, 11]},
    "wenceslas": {"a": [13, 13, 13, 14]},
    "mice": {"a": [6, 8, 9, 10, 15]},
    "lucia": {"a": [12, 11]},
    "sakura": {"a": [6, 16, 16, 12]},
    # "again" stops inside its third line, which "blow" ends.
    "valley": {"a": [10, 10], "again": [10]},
    "yankee": {"a": [14, 14]},
    "oldman": {"a": [13, 12, 7]},
    "grace": {"a": [9, 7, 9, 7]},
    "frere": {"a": [8, 6, 12, 6]},
    "wewish": {"a": [8, 8, 8, 6]},
    "row": {"a": [10, 12, 5]},
    "lightly": {"a": [13, 11, 7, 7, 11]},
    "weasel": {"a": [14, 13]},
    "hush": {"a": [8, 10]},
    "saints": {"a": [8, 8, 9, 7]},
    "arirang": {"a": [13, 19]},
    "farmer": {"a": [6, 6, 6, 6]},
    "auclair": {"a": [11, 11, 11, 11]},
    "buns": {"a": [3, 3, 8, 3]},
    "kinderlein": {"a": [11, 11, 11, 11]},
    "cucaracha": {"a": [17, 17]},
}


# Where a tune was checked, for the songs whose endings were set on a phrase's end: the
# source it was compared with, and what was compared.
SOURCES = {
    "macdonald": "note for note as the C major tab of carvedculture.com (\"Old MacDonald had a farm Kalimba"
                 " tab\"); the same five lines in B flat in \"The Golden Book of Favorite Songs\" (1923), abc by"
                 " John Chambers, trillian.mit.edu/~jc/music/book/GoldenBookOfFavoriteSongs/1266_MacDonalds_Farm.abc",
    "jingle": "note for note as the refrain engraved from Pierpont's \"One Horse Open Sleigh\" (1857) on"
              " Wikimedia Commons, File:Jingle_Bells_refrain_vector.svg (there in G)",
    "brahms": "note for note as the melody in en.wikipedia's \"Wiegenlied (Brahms)\" (there in E flat, with the"
              " words of the 1868 first edition); the repeat of its last two lines as the song's text prints it"
              " (mamalisa.com, \"Guten Abend, gute Nacht\")",
    "entchen": "its opening notes as de.wikipedia's article gives them (C D E F G G A A A A G ...) and its five lines"
               " as the article and deutschland-lese.de print them (\"schwimmen auf dem See\" twice)",
    "london": "its four lines as traditionalsongs.org prints them with their chords (C, G C, C, G C); the notes are"
              " the common melody, not compared with a score",
    "spring": "the ritornello's two phrases, each played loud and then soft, as the listening chart of"
              " Kerman and Tomlinson's \"Listen\" (8th ed., ch. 10, Macmillan) describes it; the notes are the"
              " common melody, not compared with a score",
    "korobeiniki": "the B part note for note as The Session's tune 13747 (setting 32073, thesession.org), whose A"
                   " part holds the B before \"C D E\" that this one strikes twice; its four-line verses as"
                   " bethsnotesplus.com prints Nekrasov's words (\"Korobushka\", 2020), the first couplet to A,"
                   " the second to B",
    "joy": "note for note as the melody of ANTIOCH in \"The Army and Navy Hymnal\" (1920, no. 31), as"
           " en.wikisource.org prints it; its opening also as hymnary.org's incipit, 17654 32156 67711",
    "wind": "note for note as the abc of the violin school at penzeng.de (\"Abc-Notation Teil 1\") and the"
            " score in de.wikipedia's \"Fuchs, du hast die Gans gestohlen\", with both its endings",
    "jasmine": "its first four lines, the second singing the first again, as the song's words are printed by"
               " Andrew W. F. Wong (chinesepoemsinenglish.blogspot.com, November 2016) and harp.com"
               " (\"Jasmine: JiangSu Folksong\"); the notes are the common Jiangsu melody, not compared with a score",
    "rhody": "its verses of three \"Go tell Aunt Rhody\" and one closing line, as kodalysongweb.net (after"
             " \"Five Note Melodies\") and easypeasyalphanotes.blogspot.com (April 2024) print the words; the"
             " notes are the common melody, a note to a syllable, not compared with a score",
    "elise": "note for note as the right hand of bars 1-8 and both endings in the Mutopia Project's edition,"
             " ftp/BeethovenLv/WoO59/fur_Elise_WoO59/fur_Elise_WoO59.ly at mutopiaproject.org",
}


# ---------------------------------------------------------------------------
# Songs: (title, tune, sections, first key, length).  The sections are played in
# order, over and over, until the song reaches its length; then it is cut.  A song
# whose ending is "whole" is its sections exactly, so it ends where its last phrase ends
# (the build stops if they do not make its length); any other ending names why its cut
# is the least bad one.
# ---------------------------------------------------------------------------
def song(title, tune, sections, first, length, ending=None):
    return {"title": title, "tune": tune, "sections": sections, "first": first, "length": length,
            "ending": ending}


SONGS = [
    song("Beethoven - Ode to Joy", "ode", "a b", "C4", 30),
    # Every bar of the phrase has six notes and 79 is odd, so no whole bars make it: the phrase
    # three times and its first bar, stopping on the D (the dominant) as the phrase begins again.
    song("Grieg - Morning Mood", "morning", "a", "D4", 79,
         ending="no whole bars make 79 (each has six notes): it stops on the dominant as the phrase begins again"),
    song("We Three Kings", "kings", "a", "G3", 31),
    song("Mozart - Eine kleine Nachtmusik", "eine", "a", "G3", 60),
    # Without "mit Näglein besteckt": the last two lines twice, to the tonic.
    song("Brahms - Lullaby", "brahms", "a c d c d", "E3", 61, ending="whole"),
    song("Greensleeves", "greensleeves", "verse refrain", "F3", 72),
    song("Oh! Susanna", "susanna", "a b", "E3", 55),
    # The ritornello is its first phrase and echo and its second phrase twice (m1 m2 m3 m3, 35
    # notes); no whole phrases make 48 in that order.  This order opens as the ritornello does
    # and stops where a phrase does, on its long B.
    song("Vivaldi - Spring", "spring", "m1 m2 m3 m1 m2 m2", "G3", 48, ending="whole"),
    # No whole phrases make 89 (A is 38, B's four phrases 9 each, A' 36, and only A' ends on
    # the tonic): B plays its second phrase once, and A' stops on the tonic after its top C.
    song("Mozart - Rondo alla Turca", "turca", "a q q r c", "D3_1", 89,
         ending="no whole phrases make 89: A' stops on the tonic after its top C"),
    song("Simple Gifts", "gifts", "a b turning", "E3", 91),
    # No whole phrases make 93 (its phrases are 8, 8, 9 and 7 notes): the strain, then again
    # to the tonic of its first ending's fourth note.
    song("Dvořák - Humoresque", "humoresque", "u v w u v z u v w u v z", "C3_1", 93,
         ending="no whole phrases make 93: the strain again, stopping on the tonic inside its last phrase"),
    song("Dvořák - Largo from the New World Symphony", "largo", "a", "E3", 66),
    song("Wagner - Bridal Chorus", "bridal", "a", "C3_1", 112),
    # Both phrases are 20 notes, so none make 109: the theme and its answer twice, the theme, and
    # its opening "E flat D D" three times, stopping on the dominant D where the motif pauses.
    song("Mozart - Symphony No. 40", "moz40", "a b a b a a", "G3", 109,
         ending="no whole phrases make 109 (each has 20 notes): it stops on the dominant inside the theme's motif"),
    # Two verses, each with its second couplet sung twice, and the closing line once more.
    song("Korobeiniki", "korobeiniki", "a b b a b b close", "G3", 120, ending="whole"),
    # Two verses, and "Let earth receive her King" once more to end on the high tonic.
    song("Joy to the World", "joy", "a a king", "E4", 120, ending="whole"),
    None,  # 16: Shchedryk, laid out by hand below
    song("The Itsy Bitsy Spider", "itsy", "a", "D3", 50),
    # Each of the strain's two-bar phrases has an even number of notes (8, 8, 10, 6) and 53 is
    # odd: no whole phrases make it.  Cut as before.
    song("Bach - Minuet in G", "minuet", "a b", "A3", 53,
         ending="no whole phrases make 53 (each has an even number of notes): cut as before"),
    song("Skip to My Lou", "skip", "a", "C4", 56),
    # Its lines are 9, 9, 10 and 8 notes; no whole lines ending on the last make 56.  The verse,
    # its second half again, and the next verse's "from this", which lands on the tonic.
    song("Red River Valley", "redriver", "l1 l2 l3 l4 l3 l4 l1", "C3", 56,
         ending="no whole lines make 56 (9, 9, 10 and 8 notes): it stops on the tonic two notes into a verse"),
    # The first half twice, then the second half with its last ending, on the tonic.
    song("Song of the Wind", "wind", "fuchs fuchs jaeger2", "C3", 49, ending="whole"),
    song("Twinkle, Twinkle, Little Star", "twinkle", "a", "C3", 42),
    song("Camptown Races", "camptown", "v r", "G3", 75),
    # Its first and fourth lines sung twice each, so it ends on "in die Höh'".
    song("Alle meine Entchen", "entchen", "alle alle see see kopf kopf hoeh", "G3", 39, ending="whole"),
    song("Michael, Row the Boat Ashore", "michael", "a", "G3", 46),
    song("Happy Birthday to You", "birthday", "a", "D3", 50),
    song("Mary Had a Little Lamb", "mary", "a", "C4", 55),
    song("She'll Be Coming Round the Mountain", "mountain", "a", "D3", 52),
    song("Good King Wenceslas", "wenceslas", "a", "G3", 78),
    song("Three Blind Mice", "mice", "a", "G3", 48),
    song("Long, Long Ago", "longago", "a1 a2 b a2", "E3", 56),
    # The refrain, its last line sung again as a tag.
    song("Jingle Bells", "jingle", "bells hey bells sleigh sleigh", "E3", 65, ending="whole"),
    # The theme five times through its first ending, then its second.
    song("Beethoven - Für Elise", "elise", "a a a a a b", "E4", 107, ending="whole"),
    # Both halves are 15 notes and 106 is one more than seven of them: three verses, the last
    # half again, and the first note of the next, on the tonic.
    song("Oh My Darling, Clementine", "clementine", "p1 p2 p1 p2 p1 p2 p2 p1", "G3", 106,
         ending="no whole halves make 106 (each has 15 notes): it stops on the tonic that begins the next verse"),
    # The verse is all the tune there is here, and it ends on the dominant; its lines (12 and 11
    # notes) make 59 only as four of the first and one of the second.  Cut as before: the verse
    # twice, its first line, and the first note of its second, on a note of the tonic chord.
    song("Santa Lucia", "lucia", "a", "F3", 59,
         ending="no whole verses make 59 (each has 23 notes): it stops on the third of the tonic chord"),
    song("Sakura Sakura", "sakura", "a", "C4", 117),
    # The verse without its "my fair lady", then the whole verse.
    song("London Bridge Is Falling Down", "london", "bridge falling down bridge bridge falling down bridge lady", "D4",
         44, ending="whole"),
    song("Skye Boat Song", "skye", "v v c1 c2 c1 c2", "C4", 79),
    # Each half of the verse is 20 notes and 39 is one less than two of them: the second half
    # sings its last line a note to a word, without the first line's repeated E, so the verse
    # ends on the tonic.
    song("Down in the Valley", "valley", "a again blow", "D3", 39,
         ending="no whole halves make 39 (each has 20 notes): the last line drops its repeated first note"),
    # The four lines, then the first two and the last again.
    song("Jasmine Flower", "jasmine", "p1 p2 p3 p4 p1 p2 p4", "E3", 72, ending="whole"),
    song("Yankee Doodle", "yankee", "a", "F3_1", 84),
    None,  # 42: The Entertainer, laid out by hand below
    None,  # 43: In the Hall of the Mountain King, laid out by hand below
    song("This Old Man", "oldman", "a", "D4", 64),
    # Both lines are eight notes and 139 is odd: the two lines eight times, the first twice more,
    # stopping on its D, the tonic, three notes in.
    song("Pachelbel - Canon", "canon", "a b a b a b a b a b a b a b a b a a", "D4", 139,
         ending="no whole lines make 139 (each has eight notes): it stops on the tonic three notes into a line"),
    # The stanza's four lines are 32 notes; the 33rd is the next stanza's "'Twas", which leads
    # back to the tonic it cannot reach.
    song("Amazing Grace", "grace", "a", "C3", 33,
         ending="no whole lines make 33: the stanza and the next one's first note, as before"),
    None,  # 47: The First Noel, verse and refrain
    song("Frère Jacques", "frere", "a", "G3", 32),
    # Every line has an even number of notes (8, 8, 8, 6) and 55 is odd: no whole lines make it.
    song("We Wish You a Merry Christmas", "wewish", "a", "C3", 55,
         ending="no whole lines make 55 (each has an even number of notes): cut as before"),
    song("Row, Row, Row Your Boat", "row", "a", "C3", 27),
    song("Lightly Row", "lightly", "a", "G3", 49),
    song("Pop Goes the Weasel", "weasel", "a", "D3", 68),
    # Both lines have an even number of notes (8 and 10) and 67 is odd: no whole lines make it.
    song("Hush, Little Baby", "hush", "a", "C3", 67,
         ending="no whole lines make 67 (each has an even number of notes): cut as before"),
    # A verse with the cumulative song's second "with a ..." line; it closes on the second
    # line's cadence, "... he had a cow, E-I-E-I-O" (the first line's notes after a G).
    song("Old MacDonald Had a Farm", "macdonald", "farm on with with here on", "C4", 70, ending="whole"),
    song("When the Saints Go Marching In", "saints", "a", "C3", 32),
    song("Arirang", "arirang", "a line1", "G3", 45),
    song("The Farmer in the Dell", "farmer", "a", "C3", 48),
    song("Au Clair de la Lune", "auclair", "a", "F3", 44),
    song("Hot Cross Buns", "buns", "a", "E3", 68),
    song("O Come, Little Children", "kinderlein", "a last", "C4", 54),
    None,  # 61: The First Noel, half verse and the refrain twice
    # Two verses, and a third with one "go tell Aunt Rhody" fewer.
    song("Go Tell Aunt Rhody", "rhody", "l1 l2 l3 l4 l1 l2 l3 l4 l1 l3 l4", "G3", 58, ending="whole"),
    # The tune is 34 notes, ending on the tonic; the 35th begins it again.
    song("La Cucaracha", "cucaracha", "a", "C3", 35,
         ending="no whole phrases make 35: the tune and its first note again, as before"),
]


def shift_to(seq, first_key):
    """Shifts a list of MIDI notes so that its first note sounds on first_key."""
    d = NAME_KEY[first_key] - seq[0]
    return [n + d for n in seq]


def whole(tune, sections):
    """The number of notes in the sections, played once each."""
    return sum(len(T[tune][s]) for s in sections.split())


def phrases(tune, name):
    """The lengths of a section's phrases (those that stop short of its end run on)."""
    size = len(T[tune][name])
    lengths = LINES.get(tune, {}).get(name, [size])
    if any(n < 1 for n in lengths) or sum(lengths) > size:
        raise SystemExit("LINES[%r][%r]: phrases of %s notes do not fit its %d" % (tune, name, lengths, size))
    return lengths


def phrase_ends(tune, sections, length):
    """The note numbers (from 1) that end a phrase before the song's last note, its sections
    played in order, over and over, as the song is built."""
    ends, at = [], 0
    while at < length:
        for name in sections.split():
            end = at
            for n in phrases(tune, name):
                end += n
                ends.append(end)
            at += len(T[tune][name])
    return [e for e in ends if e < length]


def cycle(tune, sections, length):
    parts = [T[tune][s] for s in sections.split()]
    out = []
    while len(out) < length:
        for p in parts:
            out.extend(p)
    return out[:length]


def names(seq, where):
    bad = [n for n in seq if not LOW <= n <= HIGH]
    if bad:
        raise SystemExit("%s: notes off the keyboard (%d..%d): %s" % (where, LOW, HIGH, bad))
    return [KEY_NAME[n] for n in seq]


def built_songs():
    out = []
    for i, s in enumerate(SONGS):
        if s is None:
            out.append(None)
            continue
        if s["ending"] == "whole" and whole(s["tune"], s["sections"]) != s["length"]:
            raise SystemExit("song %d (%s): its sections make %d notes, not its %d, so it would not end where"
                             " a phrase ends" % (i, s["title"], whole(s["tune"], s["sections"]), s["length"]))
        if s["ending"] == "whole" and s["tune"] not in SOURCES:
            raise SystemExit("song %d (%s): its ending was set, but its tune names no source" % (i, s["title"]))
        seq = shift_to(cycle(s["tune"], s["sections"], s["length"]), s["first"])
        built = {"title": s["title"], "notes": names(seq, "song %d (%s)" % (i, s["title"]))}
        built["phrase_ends"] = phrase_ends(s["tune"], s["sections"], s["length"])
        out.append(built)

    # 16. Shchedryk in E flat minor: the ostinato, the "D C D Bb" answer, the middle
    # phrase, the top of the scale run, and the ostinato to close.  The two-key notes
    # pair a melody note with its harmony: the tonic chord (Gb + Bb) and, once, the
    # dominant (F + Bb).
    sh = T["shchedryk"]
    seq = sh["ost"] * 17 + sh["dcd"] * 4 + sh["mid"] + sh["run"] + sh["ost"] * 2
    notes16 = names(shift_to(seq, "F3_1"), "song 16")
    for pos in (55, 73, 91):
        notes16[pos - 1] = ["A3_1", "F3_1"]
    notes16[71 - 1] = ["A3_1", "F3"]
    # Its phrases: the ostinato four bars at a time, the answer, the middle phrase, the run.
    out[16] = {"title": "Leontovych - Shchedryk (Bell Carol)", "notes": notes16,
               "phrase_ends": [16, 32, 48, 68, 84, 103, 110]}

    # 42. The Entertainer in C, led in by a chromatic C sharp below the usual
    # D-D sharp pickup; the strain, then its first phrase again, ending on the
    # tonic with the C major chord (G + C).
    en = T["entertainer"]
    seq = (en["lead"] + en["p"] + en["s1"] + en["p"] + en["s2"] + en["p"] + en["s3"]
           + en["p"] + en["s1"])
    notes42 = names(shift_to(seq, "C3_1"), "song 42")
    notes42[-1] = ["G3", "C4"]
    # Its phrases end where each strain's pickup comes in, and halfway through the long one.
    out[42] = {"title": "Joplin - The Entertainer", "notes": notes42, "phrase_ends": [19, 37, 55, 78]}

    # 43. In the Hall of the Mountain King in D minor, opened by a short cadence
    # (D minor, F over C, A major twice) and then the theme, twice and a little.
    hall = shift_to(T["hall"]["a"], "D3")
    body = (hall * 3)[:57]
    notes43 = [["D3", "F3"], ["C3", "F3"], ["E3", "C3_1"], ["E3", "C3_1"]] + names(body, "song 43")
    # The cadence, then the theme by its halves.
    out[43] = {"title": "Grieg - In the Hall of the Mountain King", "notes": notes43,
               "phrase_ends": [4, 17, 30, 43, 56]}

    # 47 and 61. The First Noel from E: the whole verse and refrain; and the first
    # half of the verse with the refrain sung twice.
    no = T["noel"]
    out[47] = {"title": "The First Noel",
               "notes": names(shift_to(no["l1"] + no["l2"] + no["l1"] + no["l2"] + no["r"], "E3"), "song 47"),
               "phrase_ends": phrase_ends("noel", "l1 l2 l1 l2 r", 72)}
    out[61] = {"title": "The First Noel",
               "notes": names(shift_to(no["l1"] + no["l2"] + no["r"] + no["r"], "E3"), "song 61"),
               "phrase_ends": phrase_ends("noel", "l1 l2 r r", 69)}
    return out


# What each song's card in the song picker shows, by song number: a thing a child can name
# (app/shell/pictures.cpp draws them), for the classical pieces their mood or instrument.
PICTURES = [
    "sun", "bird", "crown", "notes", "moon", "heart", "guitar", "flower",           # 0-7
    "drum", "heart", "balloon", "moon", "heart", "notes", "accordion", "tree",       # 8-15
    "bell", "spider", "piano", "bug", "mountain", "bird", "star", "balloon",         # 16-23
    "duck", "boat", "cake", "lamb", "mountain", "crown", "mouse", "heart",           # 24-31
    "bell", "piano", "heart", "boat", "flower", "bridge", "boat", "mountain",        # 32-39
    "flower", "drum", "piano", "crown", "drum", "notes", "heart", "star",            # 40-47
    "bell", "tree", "boat", "boat", "balloon", "bird", "duck", "drum",               # 48-55
    "mountain", "cat", "moon", "cake", "star", "tree", "duck", "bug",                # 56-63
]


def note_text(n):
    return json.dumps(n)


def dump(songs):
    """Writes the catalogue: 2-space indent, one song per object, notes wrapped at ~16 a line."""
    lines = ["{", '  "songs": [']
    for i, s in enumerate(songs):
        lines.append("    {")
        lines.append('      "title": %s,' % json.dumps(s["title"], ensure_ascii=False))
        lines.append('      "picture": %s,' % json.dumps(PICTURES[i]))
        if "phrase_ends" in s:
            lines.append('      "phrase_ends": %s,' % json.dumps(s["phrase_ends"]))
        lines.append('      "notes": [')
        ns = s["notes"]
        rows = [ns[k:k + 16] for k in range(0, len(ns), 16)]
        for r, row in enumerate(rows):
            tail = "," if r < len(rows) - 1 else ""
            lines.append("        " + ", ".join(note_text(n) for n in row) + tail)
        lines.append("      ]")
        lines.append("    }" + ("," if i < len(songs) - 1 else ""))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    songs = built_songs()
    if len(songs) != 64 or any(s is None for s in songs):
        raise SystemExit("the table must fill all 64 songs")
    if len(PICTURES) != len(songs):
        raise SystemExit("PICTURES must name one picture for each of the 64 songs")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(dump(songs))
    print("wrote %s (%d songs)" % (OUT, len(songs)))


if __name__ == "__main__":
    sys.exit(main())
