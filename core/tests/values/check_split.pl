# Splits each line's text at its separator pattern with Perl's own split (limit -1 keeps empty
# trailing pieces) and compares the pieces with ours. Lines: text TAB pattern TAB pieces joined
# by TAB. Only patterns that cannot match the empty string are written, where both agree.
use strict;
use warnings;

my ($checked, $failed) = (0, 0);
open(my $in, '<:encoding(UTF-8)', $ARGV[0]) or die "cannot open $ARGV[0]";
while (my $line = <$in>) {
    chomp $line;
    my ($text, $pattern, @ours) = split /\t/, $line, -1;
    my @theirs = split /$pattern/, $text, -1;
    my $a = join("\x{1}", @ours);
    my $b = join("\x{1}", @theirs);
    if ($a ne $b) {
        $failed++;
        print "'$text' at /$pattern/: ours [@ours], perl [@theirs]\n";
    }
    $checked++;
}
print "checked $checked, failed $failed\n";
exit($failed ? 1 : 0);
