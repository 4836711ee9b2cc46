#!/usr/bin/env bash
# Makes the pictures of the scenes shown in the README, with the headless driver's `shot`:
# each state on a 20:9 phone at two sizes (2400x1080 and 800x360), and two more screens.
# Usage: tools/shots.sh [BUILD_DIR]   (default build/; run scripts/run or scripts/test first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app="${1:-$root/build}/littlekeys"
out="$root/docs"
mkdir -p "$out"
shoot() {  # shoot SCENE NAME COMMANDS...: NAME_2400.png and NAME_800.png
    local scene=$1 name=$2
    shift 2
    printf '%s\n' "frames 70" "$@" "shot $out/${name}_2400.png 2400 1080" "shot $out/${name}_800.png 800 360" |
        "$app" --headless --scene "$scene" >/dev/null
}
# Row Your Boat, played through to its last note.
row_your_boat=()
for n in C3 C3 C3 D3 E3 E3 D3 E3 F3 G3 C4 C4 C4 G3 G3 G3 E3 E3 E3 C3 C3 C3 G3 F3 E3 D3 C3; do
    row_your_boat+=("tap Keyboard/$n" "frames 3")
done
shoot Song_Mode song_idle
shoot Record_Mode record_idle
shoot Song_Mode lesson_white "select LessonBar/SongList 22" "click LessonBar/PlaySongButton" \
    "tap Keyboard/C3" "frames 12"
shoot Song_Mode lesson_black "select LessonBar/SongList 0" "click LessonBar/PlaySongButton" \
    "tap Keyboard/C4" "frames 3" "tap Keyboard/C4" "frames 12"
shoot Song_Mode lesson_end "select LessonBar/SongList 50" "click LessonBar/PlaySongButton" \
    "${row_your_boat[@]}" "wait 2.2"
shoot Song_Mode song_picker "tap LessonBar/PickSongButton" "frames 2"
shoot Record_Mode parents_gate "hold TopBar/ParentButton 1.5" "tap ParentGate/Card/Digit5" "frames 2"
# The gate's first digits in a script's run (a fixed seed): 5 9 4.
shoot Record_Mode parents_corner "hold TopBar/ParentButton 1.5" "tap ParentGate/Card/Digit5" "tap ParentGate/Card/Digit9" "tap ParentGate/Card/Digit4" "frames 2"
shoot Record_Mode record_autoplay "tap TopBar/AutoBTN" "frames 90" "tap Keyboard/F3"
shoot Record_Mode recording "tap RecorderBar/RecordButton" "tap Keyboard/C3" "frames 20" "tap Keyboard/E3" \
    "tap LoopPads/Drums" "frames 12" "tap Keyboard/G3" "frames 4"
# Two tunes on the shelf (the second on the accordion), one as a lesson, one saved by a grown-up.
two_tunes=("tap RecorderBar/RecordButton" "wait 0.3" "tap Keyboard/C3" "wait 0.3" "tap Keyboard/E3" "tap Keyboard/G3"
           "wait 0.3" "tap Keyboard/C4" "wait 0.2" "tap RecorderBar/RecordButton" "frames 2" "tap TopBar/Changing"
           "frames 2" "tap Keyboard/D3" "tap RecorderBar/RecordButton" "wait 0.3" "tap Keyboard/D3" "wait 0.3"
           "tap RecorderBar/RecordButton" "wait 3")
shoot Record_Mode tune_shelf "${two_tunes[@]}" "tap RecorderBar/TunesButton" "frames 2"
shoot Record_Mode tune_lesson "${two_tunes[@]}" "tap RecorderBar/TunesButton" "tap TuneShelf/Card/LearnWay" \
    "tap TuneShelf/Card/Tune2" "frames 2" "tap Keyboard/C3" "frames 10"
shoot Record_Mode tune_corner "${two_tunes[@]}" "hold TopBar/ParentButton 1.5" "tap ParentGate/Card/Digit5" \
    "tap ParentGate/Card/Digit9" "tap ParentGate/Card/Digit4" "tap ParentCorner/Card/TunesButton" \
    "tap TuneCorner/Card/Tune2" "tap TuneCorner/Card/KeepButton" "tap TuneCorner/Card/SaveButton" "frames 2"
# A 4:3 tablet and a 16:9 screen, to check the layout holds; a tablet and a phone held upright.
printf '%s\n' "frames 70" "shot $out/layout_4x3.png 1024 768" "shot $out/layout_16x9.png 1280 720" \
    "shot $out/layout_tablet_upright.png 768 1024" "shot $out/layout_phone_upright.png 540 1200" |
    "$app" --headless --scene Record_Mode >/dev/null
echo "pictures in $out"
