"""The preview: a child window inside the display settings' window, deaf to
input, ending only with its parent."""

import time
import unittest

import winelab
from winelab import PreviewParent, WM_CONTEXTMENU, WM_HELP, WM_KEYDOWN, WM_LBUTTONDOWN, WM_MOUSEMOVE, wait_until
from resource_ids import IDC_ABOUT

lab = None


def setUpModule():
    global lab
    lab = winelab.start_lab("preview", screen=(640, 480))


class Preview(unittest.TestCase):
    def test_child_window_ignores_input_and_ends_with_its_parent(self):
        parent = PreviewParent(lab, 152, 112)
        run = lab.start_saver("/p %d" % parent.hwnd)
        (child,) = parent.wait_for_child()
        hwnd = int(child["hwnd"])

        self.assertEqual(child["title"], "Preview")
        self.assertEqual(int(child["style"], 16), 0x52000000)
        self.assertEqual(child["parent"], str(parent.hwnd))
        self.assertEqual(child["client"], "0,0,152,112")
        parent_facts = lab.probe("info", parent.hwnd)
        self.assertEqual(parent_facts["client"], "0,0,152,112")
        # The child's screen rectangle is the parent's client area.
        left, top = (int(v) for v in parent_facts["window"].split(",")[:2])
        x0, y0, x1, y1 = (int(v) for v in child["window"].split(","))
        self.assertEqual((x1 - x0, y1 - y0), (152, 112))
        self.assertTrue(left <= x0 and top <= y0)

        # Keys, buttons and travel of the real pointer over it close nothing.
        for msg, wparam in ((WM_KEYDOWN, 0x41), (WM_LBUTTONDOWN, 1), (WM_MOUSEMOVE, 0)):
            self.assertTrue(lab.post(hwnd, msg, wparam, 0))
        lab.xdotool("mousemove", x0 + 10, y0 + 10)
        lab.xdotool("mousemove_relative", "--", 40, 30)
        lab.xdotool("click", "1")
        lab.xdotool("key", "a")
        time.sleep(0.5)
        self.assertTrue(lab.settle(hwnd))
        self.assertFalse(run.ended())

        answer = lab.probe("settext", hwnd, "Renamed")
        self.assertEqual((answer["result"], answer["title"]), ("0", "Preview"))

        # The context menu goes to the parent, with the parent's own handle.
        self.assertTrue(lab.post(hwnd, WM_CONTEXTMENU, hwnd, 0x00200010))
        self.assertTrue(lab.settle(hwnd))
        received = wait_until(parent.received, 30, "the parent to receive WM_CONTEXTMENU")
        self.assertEqual([(r["msg"], r["wparam"], r["lparam"]) for r in received],
                         [(str(WM_CONTEXTMENU), str(parent.hwnd), str(0x00200010))])

        # So does help, which carries a pointer and so can only be sent: the
        # parent has it, with every field of its HELPINFO, before the send returns.
        self.assertEqual(lab.probe("help", hwnd)["result"], "1")
        (help,) = wait_until(lambda: [r for r in parent.received() if r["msg"] == str(WM_HELP)], 30,
                             "the parent's report of WM_HELP")
        self.assertEqual((help["wparam"], help["help"]), (str(parent.hwnd), "28,1,%d,%d,74565,16,32" % (IDC_ABOUT,
                                                                                                        hwnd)))
        self.assertTrue(lab.alive(hwnd))

        parent.destroy()
        self.assertEqual(run.exit_code(30), 0)

    def test_l_fills_a_larger_parent_and_makes_no_full_screen_window(self):
        parent = PreviewParent(lab, 200, 150)
        run = lab.start_saver("/l %d" % parent.hwnd)
        (child,) = parent.wait_for_child()
        self.assertEqual(child["client"], "0,0,200,150")
        self.assertEqual(lab.probe("find", "WindowsScreenSaverClass", "Screen Saver", 0)["hwnd"], "0")
        parent.destroy()
        self.assertEqual(run.exit_code(30), 0)


if __name__ == "__main__":
    unittest.main()
