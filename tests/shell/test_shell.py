#!/usr/bin/env python3
"""The command shell as a person meets it, driven through a pseudo-terminal:
the greeting and #help, a block typed over several lines, Ctrl-C during a
long command (the state is kept) and at the prompt (the line is dropped);
and, with piped input, the exit status and the start-up scripts.

    test_shell.py VELDRANE_HOST
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HOST = None
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "examples")
STATE = None  # a state folder of the tests' own, for the history file


class Terminal:
    """veldrane-host shell on a pseudo-terminal."""

    def __init__(self, *args, state=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "dumb"
            os.environ["XDG_STATE_HOME"] = state or STATE
            os.execv(HOST, [HOST, "shell", *args])
        self.seen = ""

    def read_until(self, text, timeout=10.0):
        end = time.time() + timeout
        while text not in self.seen:
            left = end - time.time()
            if left <= 0:
                raise AssertionError("no %r in the terminal; it shows:\n%s" % (text, self.seen))
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError("the shell ended before %r; it showed:\n%s" % (text, self.seen))
                self.seen += chunk.decode("utf-8", "replace").replace("\r", "")
        found = self.seen.index(text) + len(text)
        before, self.seen = self.seen[:found], self.seen[found:]
        return before

    def type(self, text):
        os.write(self.fd, text.encode())

    def close(self):
        try:
            self.type("quit\r")
            end = time.time() + 10
            while time.time() < end:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    return os.waitstatus_to_exitcode(status)
                time.sleep(0.02)
            os.kill(self.pid, signal.SIGKILL)  # a shell that does not leave must not hang the tests
            os.waitpid(self.pid, 0)
            raise AssertionError("the shell did not leave on quit; it showed:\n%s" % self.seen)
        finally:
            os.close(self.fd)


class OnTerminal(unittest.TestCase):
    """A bare shell on a terminal, past its greeting; it must end with status 0."""

    def setUp(self):
        self.term = Terminal()
        self.term.read_until("#help for help, quit or Ctrl-D to leave.")
        self.term.read_until("> ")

    def tearDown(self):
        self.assertEqual(self.term.close(), 0)


class Interactive(OnTerminal):

    def test_help_lists_and_explains_the_actions(self):
        self.term.type("#help\r")
        shown = self.term.read_until("> ")
        for action in ("#menu", "#key", "#timer", "#record", "#help"):
            self.assertIn(action, shown)
        self.term.type("#help menu\r")
        self.assertIn("chooses that item as a click would", self.term.read_until("> "))

    def test_a_block_over_several_lines(self):
        self.term.type("for k = 1 to 3\r")
        self.term.read_until("... ")
        self.term.type("  Echo {k * 10}\r")
        self.term.read_until("... ")
        self.term.type("next k\r")
        shown = self.term.read_until("> ")
        self.assertEqual([l for l in shown.split("\n") if l.strip().isdigit()], ["10", "20", "30"])

    def test_ctrl_c_stops_a_running_command_and_keeps_the_state(self):
        self.term.type("Let kept = 42\r")
        self.term.read_until("> ")
        self.term.type("while 1 ; Let t = MakeString(200, 'x') ; endwhile\r")
        time.sleep(0.5)
        self.term.type("\x03")
        self.assertIn("interrupted", self.term.read_until("> "))
        self.term.type("Echo {kept}\r")
        self.assertIn("42", self.term.read_until("> "))

    def test_ctrl_c_at_the_prompt_drops_the_line(self):
        self.term.type("Echo 'dropped'")
        self.term.read_until("dropped'")
        self.term.type("\x03")
        self.term.read_until("> ")  # a fresh prompt
        self.term.type("Echo 'kept'\r")
        shown = self.term.read_until("> ")
        # Had the first line stayed, the two would run as one line.
        self.assertIn("\nkept\n", shown)
        self.assertNotIn("Error", shown)


class Dialogs(OnTerminal):

    def test_a_message_box_takes_a_letter_after_a_wrong_answer(self):
        self.term.type("Echo {MessageBox(['Save the file?', 'Closing'], ['YesNoCancel', 'question'])}\r")
        self.assertIn("Closing: Save the file?", self.term.read_until("[Y]es / [N]o / [C]ancel: "))
        self.term.type("maybe\r")
        self.assertIn("Answer one of", self.term.read_until("[C]ancel: "))
        self.term.type("n\r")
        self.assertIn("\nNo\n", self.term.read_until("> "))

    def test_a_list_is_answered_by_number(self):
        self.term.type("Echo {RadioSelect(['red', 'green', 'blue'])}\r")
        self.assertIn("2) green", self.term.read_until("(empty cancels): "))
        self.term.type("2\r")
        self.assertIn("\ngreen\n", self.term.read_until("> "))

    def test_a_folder_dialog_takes_a_path_and_an_empty_answer_cancels(self):
        self.term.type("Echo {ChooseDir('C:\\Sandbox')} 'end'\r")
        self.assertIn("Choose a folder (C:\\Sandbox)", self.term.read_until("(empty cancels): "))
        self.term.type("AppData\r")
        self.assertIn("\nAppData end\n", self.term.read_until("> "))
        self.term.type("Echo {ChooseDir('C:\\Sandbox')} 'end'\r")
        self.term.read_until("(empty cancels): ")
        self.term.type("\r")
        self.assertIn("\nend\n", self.term.read_until("> "))  # cancelled: no folder

    def test_value_fields_keep_their_defaults_and_ask_again(self):
        self.term.type("Echo {NewValueDialog(['Gate:LIST:AND|OR', 'Inputs'], ['AND', '2'], 'New gate')}\r")
        self.term.read_until("Gate (AND|OR) [AND]: ")
        self.term.type("xor\r")
        self.term.read_until("Gate (AND|OR) [AND]: ")
        self.term.type("or\r")
        self.term.read_until("Inputs [2]: ")
        self.term.type("\r")
        self.assertIn("\nOR 2\n", self.term.read_until("> "))

    def test_long_lists_are_numbered_rows(self):
        # The add/remove chooser: numbers in order, a wrong one asks again.
        self.term.type("Echo {AddRemoveDialog(['a'], ['b', 'c'], ['Pick', 'In', 'Out'])}\r")
        rows = self.term.read_until("Ctrl-D cancels): ")
        self.assertIn("In:\n    1) a\n  Out:\n    2) b\n    3) c", rows)
        self.term.type("4\r")
        self.term.read_until("Ctrl-D cancels): ")
        self.term.type("3 1\r")
        self.assertIn("\nc a\n", self.term.read_until("> "))
        # The menu editor: the items numbered, a change made from a row, done.
        self.term.type("Let t = Char(9)\r")
        self.term.read_until("> ")
        self.term.type("Echo {MenuModifier([t & 'id1' & t & 'Shell|&File|One', 'CQ' & t & 'id2' & t & 'Shell|&File|Two'],"
                       " ['remove' & t & 'x' & t & 'Shell|Old'], [])}\r")
        self.assertIn("c1) remove  x  Shell|Old", self.term.read_until("menu editor> "))
        self.term.type("items two\r")
        self.assertIn("2) Shell|&File|Two   [CQ]", self.term.read_until("menu editor> "))
        self.term.type("up 2\r")
        self.assertIn("c2) moveUp  Shell|&File|Two", self.term.read_until("menu editor> "))
        self.term.type("drop c1\r")
        self.term.read_until("menu editor> ")
        self.term.type("\r")
        self.assertIn("\nmoveUp\t\tShell|&File|Two\n", self.term.read_until("> ").replace("  ", "\t"))


class Remembering(unittest.TestCase):
    def test_tab_completes_script_names_and_menu_paths(self):
        term = Terminal("menu")
        term.read_until("> ")
        term.type("on_qu\t")
        term.read_until("on_quit")
        term.type("\x15")  # drop the line (Ctrl-U)
        term.type("#menu Shell|&File|Restore Se\t")
        term.read_until("Restore Session")
        term.type("\x15Echo 'done'\r")
        term.read_until("done\n")
        self.assertEqual(term.close(), 0)

    def test_history_survives_a_restart(self):
        with tempfile.TemporaryDirectory() as state:
            first = Terminal(state=state)
            first.read_until("> ")
            first.type("Echo {'remembered' & 1}\r")
            first.read_until("remembered1\n")
            self.assertEqual(first.close(), 0)
            self.assertTrue(os.path.exists(os.path.join(state, "veldrane", "history")))
            second = Terminal(state=state)
            second.read_until("> ")
            second.type("\x10\x10\r")  # Ctrl-P twice: back past 'quit' to the Echo
            second.read_until("remembered1\n")
            self.assertEqual(second.close(), 0)


class Piped(unittest.TestCase):
    def run_shell(self, text, *args):
        return subprocess.run([HOST, "shell", *args], input=text, capture_output=True, text=True, timeout=60)

    def test_exit_status_follows_failures(self):
        ok = self.run_shell("Echo 'fine'\nfor k = 1 to 2\nEcho {k}\nnext\n")
        self.assertEqual(ok.returncode, 0, ok.stderr)
        self.assertEqual(ok.stdout.split(), ["fine", "1", "2"])
        failed = self.run_shell("Echo {nothing}\nEcho 'after'\n")
        self.assertEqual(failed.returncode, 1)
        self.assertIn("no vector 'nothing'", failed.stderr)
        self.assertIn("after", failed.stdout)

    def test_start_up_scripts_that_are_missing_or_not_written_yet(self):
        missing = self.run_shell("Echo 'on'\n", "no_such_script")
        self.assertEqual(missing.returncode, 1)
        self.assertIn("no script 'no_such_script' in the library", missing.stderr)
        self.assertIn("on", missing.stdout)
        planned = self.run_shell("open_sc\n")
        self.assertEqual(planned.returncode, 1)
        self.assertIn("script 'open_sc' is not in this library yet", planned.stderr)

    def test_plot_draws_the_graph_sheet_in_view(self):
        with tempfile.TemporaryDirectory() as out:
            picture = os.path.join(out, "ramp.svg")
            done = self.run_shell("Plot /name ramp '[0, 1, 4]'\n#plot %s\n" % picture)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(picture) as f:
                svg = f.read()
            self.assertIn('<path class="curve" data-name="ramp"', svg)
            nothing = self.run_shell("#plot %s\n" % picture)
            self.assertEqual(nothing.returncode, 1)
            self.assertIn("no graph sheet is open", nothing.stderr)

    def test_measurement_functions_on_a_loaded_data_file(self):
        example = os.path.join(EXAMPLES, "rc_step.zqdat")
        done = self.run_shell("#load %s\nOpenGroup rc_step.zqdat\nEcho {FormatNumber(Rise(:vout), 4)} {Units(Rise(:vout))}\n"
                              % example, "menu", "on_start")
        self.assertEqual(done.returncode, 0, done.stderr)
        # tau ln 9 for tau = 1 ms is 2.1972 ms; the straight lines between samples read 2.196 ms
        self.assertIn("2.196m Secs", done.stdout)
        missing = self.run_shell("#load no/such/file.zqdat\n")
        self.assertEqual(missing.returncode, 1)
        self.assertIn("cannot read no/such/file.zqdat", missing.stderr)

    def test_a_schematic_really_simulated_at_the_shell(self):
        example = os.path.join(EXAMPLES, "rc_lowpass.zqsch")
        done = self.run_shell("#load %s\nOpenSchem rc_lowpass.zqsch\nrun_simulator\n"
                              "Echo {abs(Rise(:vout) / (1m * ln(9)) - 1) < 0.01} {(:Analysis)[0]}\n" % example,
                              "menu", "on_start")
        self.assertEqual(done.returncode, 0, done.stderr)
        # ngspice's transient of the RC low-pass: the rise time is tau ln 9 within 1 %
        self.assertIn("1 Transient", done.stdout)

    def test_each_command_explains_itself_and_wrong_options_are_named(self):
        helped = subprocess.run([HOST, "lint", "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(helped.returncode, 0)
        self.assertIn("FILE:LINE:COL", helped.stdout)
        wrong = subprocess.run([HOST, "list", "--bogus"], capture_output=True, text=True, timeout=60)
        self.assertEqual(wrong.returncode, 2)
        self.assertIn("--bogus", wrong.stderr)

    def test_a_library_named_by_a_relative_path(self):
        lib_dir = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(HOST))), "lib")
        listed = subprocess.run([HOST, "--library", "libScriptDll.so", "list"], cwd=lib_dir,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertIn("$$dummyScript", listed.stdout)


if __name__ == "__main__":
    HOST = os.path.abspath(sys.argv.pop(1))
    STATE = tempfile.mkdtemp(prefix="veldrane-shell-test-")
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    unittest.main(verbosity=2)
