def test_score_counts_hits(args, assert)
  assert.equal! score_for(3), 30
end

def test_args_are_fresh(args, assert)
  assert.nil! args.state.score
end
