#!/bin/sh
# Stands in for an editor named by VISUAL ("recording_viewer.sh <log>"): adds
# the file it was given to the log and ends well.
printf '%s\n' "$2" >> "$1"
