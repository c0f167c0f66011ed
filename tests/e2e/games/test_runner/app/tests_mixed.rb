# One test of each outcome: passing, failing, without an assertion, and one
# whose signature is wrong.
def test_score_counts_hits(args, assert)
  assert.equal! score_for(3), 30
end

def test_score_is_wrong_on_purpose(args, assert)
  assert.equal! score_for(2), 25, "two hits"
end

def test_makes_no_assertion(args, assert)
  score_for(1)
end

def test_forgot_the_assert(args)
  score_for(1)
end
