# Frame views are tested on real frames, whose holder belongs to the engine target.
holvik_test(test_utils DIR utils DEPS utils player)
