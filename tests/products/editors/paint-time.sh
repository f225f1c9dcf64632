#!/bin/sh
# paint-time.sh HOST BUNDLE: prints how many milliseconds the bundle's editor takes from its creation until its
# page shows, under a virtual display. It reports and never judges: a slow machine is no failure.
host=$1
bundle=$2
name=$(basename "$bundle" .vst3)
for attempt in 1 2; do
    # A second try when another run took the same display number at the same moment (exit code 3).
    figure=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$host" "$bundle" --editor --stopped --paint-time 2>/dev/null)
    code=$?
    [ "$code" -eq 3 ] || break
done
if [ -n "$figure" ]; then
    echo "$name: $figure"
else
    echo "$name: no figure (the host ended with exit code $code)"
fi
