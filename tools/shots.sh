#!/usr/bin/env bash
# Makes the pictures of the scenes shown in the README, with the headless driver's `shot`.
# Usage: tools/shots.sh [BUILD_DIR]   (default build/; run scripts/run or scripts/test first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app="${1:-$root/build}/littlekeys"
out="$root/docs"
mkdir -p "$out"
shoot() {  # shoot SCENE FILE COMMANDS...
    local scene=$1 file=$2
    shift 2
    printf '%s\n' "frames 70" "$@" "shot $out/$file 1280 720" | "$app" --headless --scene "$scene" >/dev/null
}
shoot Song_Mode song_idle.png
shoot Song_Mode song_lesson.png "select LessonBar/SongList 22" "click LessonBar/PlaySongButton" \
    "tap Keyboard/C3" "tap Keyboard/C3" "frames 10"
shoot Record_Mode record_recording.png "tap RecorderBar/RecordButton" "tap #C3" "frames 20" "tap #E3" \
    "tap #Drums" "frames 12" "tap #G3" "frames 4"
shoot Record_Mode record_autoplay.png "tap #AutoBTN" "frames 90" "tap #F3"
shoot Song_Mode song_picker.png "tap LessonBar/PickSongButton" "frames 2"
shoot Song_Mode parents_corner.png "tap #ParentButton" "call Shell ParentGate.Answer 4" "frames 2"
# The same scene on a 4:3 tablet and a 20:9 phone, to check the layout holds.
printf '%s\n' "frames 70" "shot $out/layout_4x3.png 1024 768" "shot $out/layout_20x9.png 2400 1080" |
    "$app" --headless --scene Record_Mode >/dev/null
echo "pictures in $out"
