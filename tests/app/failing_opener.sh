#!/bin/sh
# Stands in for a desktop opener on a machine without a desktop: it names
# what it tried, then gives up as xdg-open does (its verdict comes last).
echo "failing_opener: www-browser: not found" >&2
echo "failing_opener: no method available for opening '$1'" >&2
exit 1
