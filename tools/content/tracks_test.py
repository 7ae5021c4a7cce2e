#!/usr/bin/env python3
"""The race tracks pass their checks, and the checks catch what they are for:
each case below spoils one track's data and expects check() to say so."""
import copy
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))

import tracks  # noqa: E402


class TrackChecks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tracks = tracks.build_tracks()

    def test_every_track_passes_and_matches_the_menu(self):
        self.assertEqual([t.name for t in self.tracks], ["Harbour Loop", "Dune Run", "Canyon Ring", "Night Docks"])
        for t in self.tracks:
            with self.subTest(track=t.name):
                self.assertEqual(tracks.check(t), [])

    def test_spoiled_data_is_reported(self):
        def move_grid_ahead(t):
            x, y, z = t.at(20, 0, tracks.SPAWN_UP)
            t.grid[3] = [x, y, z, t.yaw[20]]

        def grid_off_road(t):
            t.grid[5][0] += t.right[t.n - 10][0] * 12
            t.grid[5][2] += t.right[t.n - 10][1] * 12

        def grid_backwards(t):
            t.grid[1][3] += 180

        def racing_line_off_road(t):
            x, y, z = t.at(40, tracks.ROAD_HALF + 2)
            t.racing[40] = (x, y, z)

        def checkpoints_out_of_order(t):
            t.checkpoints = list(reversed(t.checkpoints))

        def checkpoint_on_the_line(t):
            t.checkpoints = [0] + t.checkpoints

        def too_few_checkpoints(t):
            t.checkpoints = t.checkpoints[:2]

        def a_gap_in_the_centre_line(t):
            del t.centre[100]
            del t.racing[100]
            t.n -= 1

        def too_few_spots(t):
            t.grid = t.grid[:6]
        cases = [
            (move_grid_ahead, "not behind the start line"),
            (grid_off_road, "off the road"),
            (grid_backwards, "degrees off the road"),
            (racing_line_off_road, "racing line point 40"),
            (checkpoints_out_of_order, "not ascending"),
            (checkpoint_on_the_line, "not ascending"),
            (too_few_checkpoints, "at least 3"),
            (a_gap_in_the_centre_line, "unevenly spaced"),
            (too_few_spots, "at least 8"),
        ]
        for spoil, expected in cases:
            with self.subTest(spoil=spoil.__name__):
                t = copy.deepcopy(self.tracks[0])
                spoil(t)
                errs = tracks.check(t)
                self.assertTrue(any(expected in e for e in errs), errs)


if __name__ == "__main__":
    unittest.main()
