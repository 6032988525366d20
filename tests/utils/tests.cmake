# Frame views are tested on real frames, whose holder belongs to the engine target; the icon
# table is checked against the embedded resources.
holvik_test(test_utils DIR utils DEPS utils player holvik_resources)
