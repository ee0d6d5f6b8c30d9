// schemix-cli: the headless companion of the viewer.
#include <cstdio>

int main(int argc, char **argv)
{
    (void)argv;
    std::printf("usage: schemix-cli import FILE.TXD [--dir DIR]\n"
                "       schemix-cli export [--dir DIR] [--format jsonl|csv] [--table NAME]\n");
    return argc > 1 ? 2 : 0;
}
