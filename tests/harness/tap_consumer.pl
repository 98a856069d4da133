#!/usr/bin/perl
# Reads a TAP stream from standard input with Perl's TAP::Parser and prints
# what the parser made of it as one JSON object, for the end-to-end tests of
# the tap format.
use strict;
use warnings;
use JSON::PP;
use TAP::Parser;

binmode STDIN;
my $tap = do { local $/; <STDIN> };
my $parser = TAP::Parser->new({ tap => $tap });
my (@points, @comments, $bailout);
while (my $result = $parser->next) {
    if ($result->is_test) {
        push @points, {
            number      => $result->number + 0,
            ok          => $result->is_actual_ok ? JSON::PP::true : JSON::PP::false,
            description => $result->description,
            skip        => $result->has_skip ? JSON::PP::true : JSON::PP::false,
            explanation => $result->explanation,
        };
    } elsif ($result->is_comment) {
        push @comments, $result->comment;
    } elsif ($result->is_bailout) {
        $bailout = $result->explanation;
    }
}
print JSON::PP->new->canonical->encode({
    version      => $parser->version + 0,
    tests_planned => defined $parser->tests_planned ? $parser->tests_planned + 0 : undef,
    points       => \@points,
    comments     => \@comments,
    bailout      => $bailout,
    parse_errors => [ $parser->parse_errors ],
    passed       => [ map { $_ + 0 } $parser->passed ],
    failed       => [ map { $_ + 0 } $parser->failed ],
    skipped      => [ map { $_ + 0 } $parser->skipped ],
    has_problems => $parser->has_problems ? JSON::PP::true : JSON::PP::false,
}), "\n";
