eval(File.read(File.join(File.dirname(__FILE__), "support", "runtime_fixture.rb")))

class ObjectMetadataTest < HvTest
  def test_metadata_beside_objects
    rt = RuntimeFixture.create
    state = rt.args.state
    box = { x: 1 }
    assert box.equal?(state.with_meta(box, :crate))
    assert_equal :crate, state.meta(box)
    assert_equal :crate, state.meta!(box)
    assert_equal :crate, ObjectMetadata.__meta__[box.object_id]
    assert_nil state.meta({ x: 1 }), "another object, equal or not, has none"

    state.with_meta(box, :crate)
    assert !rt.ffi_misc.texts.any? { |t| t.include?("already has metadata") }, "the same metadata again says nothing"
    state.with_meta(box, :barrel)
    warning = rt.ffi_misc.texts.find { |t| t.include?("already has metadata") }
    assert_equal "WARNING:\nObject:\n{:x=>1}\n\nCurrent Metadata:\ncrate\n\nNew Metadata:\nbarrel\n\n" \
                 "The object (details above) already has metadata associated with it and will be over written.\n\n", warning
    assert_equal :barrel, state.meta(box)
  end

  def test_missing_metadata_is_an_error_with_a_backtrace
    rt = RuntimeFixture.create
    e = assert_raises(RuntimeError) { ObjectMetadata.meta!("no meta") }
    assert e.message.start_with?("* ERROR:\nNo metadata found for no meta of type String. Did the reference change?\n** BACKTRACE:\n*** ")
    assert e.message.include?("object_metadata_test.rb")
  end
end
