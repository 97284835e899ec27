// The command line of Wigner's rotation matrices: d^j_{m1 m2}(beta), the whole matrix d^j(beta)
// and D^j_{m1 m2}(alpha, beta, gamma), from the library angmom, as text, CSV, JSON or LaTeX. Each
// is a function over its arguments, for a program's table of subcommands.
#ifndef CLI_ROTATION_CLI_H
#define CLI_ROTATION_CLI_H

// `wigner_d J M1 M2 BETA` prints d^j_{m1 m2}(beta); `wigner_d J BETA` the whole matrix, row by
// row (rows m1 = -j .. j, columns m2 = -j .. j); a lone "-" reads one such request a line from
// standard input. Spins are integers, decimals or fractions, each whole or half-whole; angles
// decimals in radians, of any finite size (1.5, -2e-3). argv[0] names the command in its messages
// (name_program) and in --help. Gives the exit status: 0 on success, 1 when standard output
// cannot be written (the program ends at once, see put) or standard input cannot be read, 2 for
// a usage error or a value that cannot be evaluated (in a batch: for any failing line); each
// error is one line "NAME: ..." on standard error. One thread.
int run_wigner_d_command(int argc, char** argv);

// `wigner_D J M1 M2 ALPHA BETA GAMMA` prints D^j_{m1 m2}(alpha, beta, gamma), its real and
// imaginary parts; "-" reads a batch; as run_wigner_d_command otherwise.
int run_wigner_D_command(int argc, char** argv);

#endif  // CLI_ROTATION_CLI_H
